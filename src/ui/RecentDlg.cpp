// SPDX-License-Identifier: MIT
#include "ui/RecentDlg.h"

#include "account/Authorization.h"
#include "platform/Texts.h"
#include "ui/DialogLayout.h"
#include "ui/resource.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QUrl>

// Shows the recent posts through a filter set in front of their model, so the indexes the handlers
// get belong to the filter and not to the source model. Typing in the filter edit narrows the
// rows, and a changed selection, removed rows and a model reset all lead to UpdateButtons. Opening
// and copying both start from SelectedPost, so they act on the one selected row, whether a button,
// a key or an activated row set them off. The timer runs between showEvent and hideEvent, so a
// hidden window does not refresh its list.
CRecentDlg::CRecentDlg(const CRecentPosts &posts, QWidget *parent)
    : QDialog(parent), m_model(posts)
{
    setObjectName(CDialogLayout::ObjectName(IDD_RECENT_DIALOG));
    setWindowTitle(LoadText(TextId::RecentPosts));
    CDialogLayout layout(this, 8, 400, 220);
    auto *label = layout.Add(new QLabel(LoadText(TextId::RecentFilterLabel)), IDC_STATIC, 7, 9,
                             52, 8);
    m_pFilterEdit = layout.Add(new QLineEdit, IDC_RECENT_FILTER, 60, 7, 333, 14);
    m_pFilterEdit->setAccessibleName(LoadText(TextId::RecentFilterName));
    m_pFilterEdit->setClearButtonEnabled(true);
    label->setBuddy(m_pFilterEdit);

    m_filter.setSourceModel(&m_model);
    m_pView = layout.Add(new QTableView, IDC_RECENT_LIST, 7, 26, 386, 170);
    m_pView->setModel(&m_filter);
    m_pView->setAccessibleName(LoadText(TextId::RecentListName));
    m_pView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pView->setWordWrap(false);
    // Tab leaves the list as it leaves any other control.
    m_pView->setTabKeyNavigation(false);
    m_pView->verticalHeader()->hide();
    m_pView->horizontalHeader()->setStretchLastSection(true);
    m_pView->setColumnWidth(CRecentPostsModel::TimeColumn, layout.ToPixelsX(45));
    m_pView->setColumnWidth(CRecentPostsModel::TimelineColumn, layout.ToPixelsX(50));
    m_pView->setColumnWidth(CRecentPostsModel::NameColumn, layout.ToPixelsX(80));
    // One line of text a row, as the band shows a post.
    m_pView->verticalHeader()->setDefaultSectionSize(m_pView->fontMetrics().height() + 6);
    m_pView->installEventFilter(this);

    auto addButton = [&](TextId text, int id, int x) {
        auto *button = layout.Add(new QPushButton(LoadText(text)), id, x, 201, 90, 14);
        // Enter opens the selected post; it never presses a button by itself.
        button->setAutoDefault(false);
        return button;
    };
    // The buttons are 90 units wide: the first ends at 7 + 90 = 97, which leaves a gap of 5 before
    // the second at 102.
    m_pOpenButton = addButton(TextId::RecentOpenButton, IDC_RECENT_OPEN, 7);
    m_pCopyButton = addButton(TextId::RecentCopyButton, IDC_RECENT_COPY, 102);
    layout.FinishTabOrder();

    connect(m_pFilterEdit, &QLineEdit::textChanged, &m_filter,
            &CRecentPostsFilter::SetFilterText);
    connect(m_pView, &QAbstractItemView::activated, this, &CRecentDlg::OnOpen);
    connect(m_pOpenButton, &QPushButton::clicked, this, &CRecentDlg::OnOpen);
    connect(m_pCopyButton, &QPushButton::clicked, this, &CRecentDlg::OnCopy);
    // setModel gives the view a new selection model, so this connection and the next must come
    // after it; another setModel later would leave them on the old one.
    connect(m_pView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CRecentDlg::UpdateButtons);
    // The list puts its cursor on the first row when Tab enters it: that row is the one Enter
    // opens, so it is selected as well.
    connect(m_pView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                QItemSelectionModel *selection = m_pView->selectionModel();
                // A click has already selected its row by now and is skipped. The whole row is
                // selected because selectedRows, which SelectedPost uses, leaves out rows that are
                // selected only in part.
                if (current.isValid() && !selection->isRowSelected(current.row()))
                    selection->select(current, QItemSelectionModel::ClearAndSelect
                                                   | QItemSelectionModel::Rows);
            });
    // Rows leave the list while it is open: the selected one may be among them.
    connect(&m_filter, &QAbstractItemModel::rowsRemoved, this, &CRecentDlg::UpdateButtons);
    connect(&m_filter, &QAbstractItemModel::modelReset, this, &CRecentDlg::UpdateButtons);

    m_refreshTimer.setInterval(500);
    connect(&m_refreshTimer, &QTimer::timeout, this, &CRecentDlg::Refresh);
    // Nothing is selected yet, so both buttons start disabled.
    UpdateButtons();
}

void CRecentDlg::Refresh()
{
    m_model.Refresh();
}

// The view allows one selected row, so the front is the only one; its index is in the first
// column. Use it at once and do not keep it, as a refresh can move or remove rows.
QModelIndex CRecentDlg::SelectedPost() const
{
    const QModelIndexList rows = m_pView->selectionModel()->selectedRows();
    return rows.isEmpty() ? QModelIndex() : rows.front();
}

// A post without a web URL can still be copied, so only the open button asks for one.
void CRecentDlg::UpdateButtons()
{
    const QModelIndex post = SelectedPost();
    m_pOpenButton->setEnabled(
        post.isValid() && !post.data(CRecentPostsModel::WebUrlRole).toString().isEmpty());
    m_pCopyButton->setEnabled(post.isValid());
}

// Activating a row gets here even while the open button is disabled, so the selection and the URL
// are checked again. Strict mode makes a malformed URL invalid instead of repairing it.
void CRecentDlg::OnOpen()
{
    const QModelIndex post = SelectedPost();
    if (!post.isValid())
        return;
    const QString url = post.data(CRecentPostsModel::WebUrlRole).toString();
    if (!url.isEmpty())
        CAuthorization::OpenInBrowser(QUrl(url, QUrl::StrictMode));
}

// The selected index is in the first column, so the text is fetched from its sibling in the text
// column. Without a selection the clipboard keeps what it held.
void CRecentDlg::OnCopy()
{
    const QModelIndex post = SelectedPost();
    if (!post.isValid())
        return;
    QGuiApplication::clipboard()->setText(
        post.siblingAtColumn(CRecentPostsModel::TextColumn).data().toString());
}

bool CRecentDlg::eventFilter(QObject *watched, QEvent *event)
{
    // The view's own copy takes the current cell; the user wants the post's text.
    if (watched == m_pView && event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->matches(QKeySequence::Copy)) {
        OnCopy();
        // Handled: the view does not see the key and cannot put its cell on the clipboard after
        // OnCopy.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void CRecentDlg::showEvent(QShowEvent *event)
{
    // The timer first fires half a second after it starts, so the list is brought up to date here.
    Refresh();
    m_refreshTimer.start();
    QDialog::showEvent(event);
}

void CRecentDlg::hideEvent(QHideEvent *event)
{
    m_refreshTimer.stop();
    QDialog::hideEvent(event);
}
