/*
 * Opens a small waiting window and fills m_lists behind it. The first show event starts the
 * worker, Run calls FetchLists there, and the completion message comes back through event to
 * OnWorkDone, which stops the worker and ends the dialog. The end is Accepted whether the fetch
 * worked or not, so m_lists is all the caller can go by.
 */
#include "account/ListWaitDlg.h"

#include "account/OAuth.h"
#include "res/DialogLayout.h"
#include "res/resource.h"
#include "settings/Settings.h"
#include "twitter/Endpoints.h"
#include "twitter/HttpClient.h"
#include "twitter/XmlParser.h"

#include <QCloseEvent>
#include <QLabel>

CListWaitDlg::CListWaitDlg(QWidget *parent) : QDialog(parent)
{
    // A caption without a close box: only the worker ends this dialog.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(QStringLiteral("リスト取得中..."));

    CDialogLayout layout(this, 8, 211, 41);
    auto *text = layout.Add(new QLabel(QStringLiteral("リストを取得しています...")), IDC_STATIC,
                            7, 17, 197, 8);
    text->setAlignment(Qt::AlignCenter);

    m_bConfigured = m_config.Load();
}

CListWaitDlg::~CListWaitDlg()
{
    // The worker uses m_config and m_lists and calls a virtual method, so it has to be stopped
    // while this object is still whole.
    Stop();
}

void CListWaitDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // A dialog can be shown more than once; only the first time starts a fetch.
    if (m_bStarted)
        return;
    m_bStarted = true;
    // Set before Start, because the worker may finish at once and needs to know where to report.
    m_pNotifyWnd = this;
    m_nNotifyMsg = WM_WORKER_NOTIFY;
    Start();
}

void CListWaitDlg::Run()
{
    // Whatever goes wrong, Run must return normally: only then does the completion message
    // reach the dialog, which has no other way to close.
    try {
        FetchLists();
    } catch (...) {
    }
}

void CListWaitDlg::FetchLists()
{
    if (!m_bConfigured)
        return;
    const CSettings &settings = CSettings::GetInstance();
    const std::string url = Endpoints::Lists(m_config.GetApiBase(),
                                             WideToUtf8(settings.GetScreenName()));
    const std::string token = WideToUtf8(settings.GetOAuthToken());
    const std::string tokenSecret = WideToUtf8(settings.GetOAuthTokenSecret());
    const QString signedUrl = MakeSignedUrl(m_config.GetConsumerKey(),
                                            m_config.GetConsumerSecret(), url, token.c_str(),
                                            tokenSecret.c_str());

    std::string body;
    if (!FetchUrl(signedUrl, body, &m_bStop))
        return;
    CXmlParser parser;
    if (!parser.Load(Utf8ToWide(body)))
        return;
    const CXmlParser *outer = parser.FindChild(QStringLiteral("lists_list"));
    if (outer == nullptr)
        return;
    const CXmlParser *inner = outer->FindChild(QStringLiteral("lists"));
    if (inner == nullptr)
        return;
    for (const auto &child : inner->m_children) {
        if (child->GetName() != QLatin1String("list"))
            continue;
        CItem item;
        item.m_strId = child->GetChildText(QStringLiteral("id"));
        item.m_strName = child->GetChildText(QStringLiteral("name"));
        // An entry without an id or without a name is left out.
        if (!item.m_strId.isEmpty() && !item.m_strName.isEmpty())
            m_lists.append(item);
    }
}

bool CListWaitDlg::event(QEvent *event)
{
    if (event->type() == static_cast<QEvent::Type>(WM_WORKER_NOTIFY)) {
        OnWorkDone();
        return true;
    }
    return QDialog::event(event);
}

void CListWaitDlg::OnWorkDone()
{
    // A second completion message must not end a later run of the caller's event loop.
    if (m_bDone)
        return;
    // Set before done, so that closeEvent accepts a close event that follows from it.
    m_bDone = true;
    Stop();
    done(QDialog::Accepted);
}

// OnWorkDone calls done directly, so emptying accept and reject blocks the keys but not the
// regular end.
void CListWaitDlg::accept() { }

void CListWaitDlg::reject() { }

// The window manager can still ask for a close without a button, so the request is ignored until
// the work is done.
void CListWaitDlg::closeEvent(QCloseEvent *event)
{
    if (m_bDone)
        QDialog::closeEvent(event);
    else
        event->ignore();
}
