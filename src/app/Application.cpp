#include "app/Application.h"

#include "account/OAuth.h"
#include "app/AppIcon.h"
#include "app/Helpers.h"
#include "app/LoginDlg.h"
#include "platform/MessageBox.h"
#include "res/DialogLayout.h"
#include "res/resource.h"
#include "twitter/Icons.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>

#include <clocale>
#include <cstdlib>
#include <cstring>

CCorvaneDlg::CCorvaneDlg()
    : QDialog(nullptr, Qt::Dialog | Qt::Tool | Qt::WindowTitleHint | Qt::WindowSystemMenuHint)
{
    setObjectName(CDialogLayout::ObjectName(IDD_CORVANE_DIALOG));
    setWindowTitle(QStringLiteral("Corvane"));
    CDialogLayout layout(this, 9, 119, 80);
    setWindowIcon(LoadAppIcon());
}

CCorvaneDlg::~CCorvaneDlg() = default;

void CCorvaneDlg::RunControlWindow()
{
    m_pLoginDlg = std::make_unique<CLoginDlg>(this);
    // Not QDialog::exec: minimising to the tray hides the window, and hiding a dialog ends its
    // exec loop.
    QEventLoop loop;
    connect(m_pLoginDlg.get(), &QDialog::finished, &loop, &QEventLoop::quit);
    m_pLoginDlg->show();
    if (m_pLoginDlg->isVisible())
        loop.exec();
    // Its end already removed the tray icon, stopped the poller and the band's thread.
    m_pLoginDlg.reset();
}

void CCorvaneApp::ChoosePlatform()
{
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        return;
    const bool wayland = qgetenv("XDG_SESSION_TYPE") == "wayland" ||
                         qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
    // A Wayland client cannot keep its own window above the others; XWayland can.
    if (wayland && qEnvironmentVariableIsSet("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
}

void CCorvaneApp::SetCharacterLocale()
{
    const char *locale = std::setlocale(LC_CTYPE, "");
    const char *codeset = locale != nullptr ? std::strchr(locale, '.') : nullptr;
    const bool utf8 = codeset != nullptr &&
                      (strcasecmp(codeset, ".UTF-8") == 0 || strcasecmp(codeset, ".utf8") == 0);
    if (!utf8)
        std::setlocale(LC_CTYPE, "C.UTF-8");
}

void CCorvaneApp::RunHost()
{
    CCorvaneDlg host;
    host.RunControlWindow();
    // The icon cache holds images; they go before the imaging side does.
    CIcons::GetInstance().Clear();
}

bool CCorvaneApp::InitInstance()
{
    SetCharacterLocale();
    // The signing library sets itself up on its first call without a lock.
    InitOAuthLibrary();
    QApplication::setQuitOnLastWindowClosed(false);

    const QString iconFolder = CIcons::GetFolder();
    QDir().mkpath(iconFolder);
    if (!QFileInfo(iconFolder).isDir())
        ShowMessageBox(nullptr, QStringLiteral("アイコンフォルダの作成に失敗しました。"));

    RunHost();

    DeleteFolder(iconFolder);
    return false;
}

int CCorvaneApp::Main(int argc, char **argv)
{
    ChoosePlatform();
    QApplication application(argc, argv);
    CCorvaneApp app;
    app.InitInstance();
    return 0;
}
