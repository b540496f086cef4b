// SPDX-License-Identifier: MIT
#include "ui/CorvaneDlg.h"

#include "app/AppIcon.h"
#include "ui/DialogLayout.h"
#include "ui/LoginDlg.h"
#include "ui/MessageBox.h"
#include "ui/resource.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

CCorvaneDlg::CCorvaneDlg()
    : QDialog(nullptr, Qt::Dialog | Qt::Tool | Qt::WindowTitleHint | Qt::WindowSystemMenuHint)
{
    setObjectName(CDialogLayout::ObjectName(IDD_CORVANE_DIALOG));
    setWindowTitle(QStringLiteral("Corvane"));
    CDialogLayout layout(this, 9, 119, 80);
    setWindowIcon(LoadAppIcon());
}

CCorvaneDlg::~CCorvaneDlg() = default;

void CCorvaneDlg::ShowMessage(const QString &text)
{
    ShowMessageBox(nullptr, text);
}

void CCorvaneDlg::RunControlWindow(CController &controller)
{
    m_pLoginDlg = std::make_unique<CLoginDlg>(controller, this);
    QEventLoop loop;
    connect(m_pLoginDlg.get(), &QDialog::finished, &loop, &QEventLoop::quit);
    m_pLoginDlg->show();
    QTimer::singleShot(0, m_pLoginDlg.get(), &CLoginDlg::OfferServerSetup);
    // A signal that came before the window showed ended the program already.
    if (m_pLoginDlg->isVisible() && !CCorvaneApp::IsTerminationRequested())
        loop.exec();
    // Its end already removed the tray icon and stopped the workers.
    m_pLoginDlg.reset();
}

void CCorvaneDlg::ShowControlWindow()
{
    if (m_pLoginDlg != nullptr)
        m_pLoginDlg->OnShow();
}

void CCorvaneDlg::Terminate()
{
    // Only from now on does every event of the program pass the filter.
    if (!m_bTerminating)
        qApp->installEventFilter(this);
    m_bTerminating = true;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (auto window = windows.rbegin(); window != windows.rend(); ++window) {
        auto *dialog = qobject_cast<QDialog *>(*window);
        if (dialog != nullptr && dialog != m_pLoginDlg.get() && dialog->isVisible())
            dialog->reject();
    }
    // Also while it sits in the tray: it ends the way Exit does, the workers stopped first.
    if (m_pLoginDlg != nullptr)
        m_pLoginDlg->OnExit();
}

bool CCorvaneDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show) {
        if (auto *dialog = qobject_cast<QDialog *>(watched))
            QMetaObject::invokeMethod(dialog, &QDialog::reject, Qt::QueuedConnection);
    }
    return QDialog::eventFilter(watched, event);
}
