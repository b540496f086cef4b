#include "ui/Application.h"

#include "platform/Helpers.h"
#include "platform/Texts.h"
#include "twitter/AppConfigStore.h"
#include "twitter/Icons.h"
#include "twitter/OAuth.h"
#include "ui/AppIcon.h"
#include "ui/DialogLayout.h"
#include "ui/LoginDlg.h"
#include "ui/MessageBox.h"
#include "ui/MessageDlg.h"
#include "ui/resource.h"

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>

#include <QSocketNotifier>

#include <clocale>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace {

// Written by the signal handler, read on the user-interface thread.
int g_signalPipe[2] = { -1, -1 };

void OnTerminationSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(g_signalPipe[1], &byte, 1);
}

} // namespace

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
    // Ctrl-C or a polite kill ends the program the way Exit does, so the Icons folder goes.
    std::unique_ptr<QSocketNotifier> notifier;
    if (g_signalPipe[0] >= 0) {
        notifier = std::make_unique<QSocketNotifier>(g_signalPipe[0], QSocketNotifier::Read);
        connect(notifier.get(), &QSocketNotifier::activated, this, [this] {
            char byte;
            [[maybe_unused]] const ssize_t got = read(g_signalPipe[0], &byte, 1);
            if (m_pLoginDlg != nullptr)
                m_pLoginDlg->OnExit();
        });
    }
    m_pLoginDlg->show();
    if (m_pLoginDlg->isVisible())
        loop.exec();
    // Its end already removed the tray icon, stopped the poller and the band's thread.
    m_pLoginDlg.reset();
}

void CCorvaneApp::ChoosePlatform()
{
    const bool waylandSession = qgetenv("XDG_SESSION_TYPE") == "wayland" ||
                                qEnvironmentVariableIsSet("WAYLAND_DISPLAY");
    const QByteArray platform = ChoosePlatform(qgetenv("QT_QPA_PLATFORM"), waylandSession,
                                               !qEnvironmentVariableIsEmpty("DISPLAY"));
    if (!platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", platform);
}

QByteArray CCorvaneApp::ChoosePlatform(const QByteArray &requested, bool waylandSession,
                                       bool x11Display)
{
    // Qt reads a list of platforms to try; any Wayland in it would be the one taken.
    const bool wayland = requested.isEmpty() ? waylandSession : requested.contains("wayland");
    // A Wayland client cannot keep its own window above the others and in place; XWayland can.
    return wayland && x11Display ? QByteArrayLiteral("xcb") : QByteArray();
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

void CCorvaneApp::InstallSignalHandlers()
{
    if (pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    struct sigaction action = {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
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
    // Loaded once here; the poller, the authorization and the list reader share it.
    CAppConfigStore::GetInstance();

    // Said once, here: the band is not shown where it could be neither on top nor in place.
    if (!CMessageDlg::CanShowOn(QGuiApplication::platformName()))
        ShowMessageBox(nullptr, LoadText(TextId::BandNeedsX11));

    const QString iconFolder = CIcons::GetFolder();
    QDir().mkpath(iconFolder);
    if (!QFileInfo(iconFolder).isDir())
        ShowMessageBox(nullptr, LoadText(TextId::IconFolderFailed));

    RunHost();

    DeleteFolder(iconFolder);
    return false;
}

int CCorvaneApp::Main(int argc, char **argv)
{
    ChoosePlatform();
    QApplication application(argc, argv);
    InstallSignalHandlers();
    CCorvaneApp app;
    app.InitInstance();
    return 0;
}
