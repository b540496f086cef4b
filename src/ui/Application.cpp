// SPDX-License-Identifier: MIT
#include "ui/Application.h"

#include "platform/SingleInstance.h"
#include "platform/Texts.h"
#include "platform/Translations.h"
#include "platform/UserFolders.h"
#include "service/Icons.h"
#include "service/Services.h"
#include "settings/AppConfig.h"
#include "settings/AppConfigStore.h"
#include "settings/Settings.h"
#include "settings/TokenStore.h"
#include "ui/AppIcon.h"
#include "ui/DialogLayout.h"
#include "ui/LoginDlg.h"
#include "ui/MessageBox.h"
#include "ui/MessageDlg.h"
#include "ui/resource.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QEventLoop>
#include <QScopeGuard>
#include <QLoggingCategory>
#include <QSocketNotifier>
#include <QTimer>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

// Written by the signal handler, read on the user-interface thread.
int g_signalPipe[2] = { -1, -1 };

void OnTerminationSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = write(g_signalPipe[1], &byte, 1);
}

// Once a signal asked the program to end, no dialog may keep it running: a logout or a service
// manager waits for it. Every open dialog is closed, innermost first, and one opened later (the
// step after a cancelled one) is closed as soon as it shows.
class CTerminationGuard : public QObject
{
public:
    explicit CTerminationGuard(int signalFd) : m_Notifier(signalFd, QSocketNotifier::Read)
    {
        connect(&m_Notifier, &QSocketNotifier::activated, this, [this, signalFd] {
            char byte;
            [[maybe_unused]] const ssize_t got = read(signalFd, &byte, 1);
            Terminate();
        });
    }

    bool IsRequested() const { return m_bRequested; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            if (auto *dialog = qobject_cast<QDialog *>(watched))
                QMetaObject::invokeMethod(dialog, &QDialog::reject, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void Terminate()
    {
        // Only from now on does every event of the program pass the filter.
        if (!m_bRequested)
            qApp->installEventFilter(this);
        m_bRequested = true;
        CLoginDlg *control = nullptr;
        const QWidgetList windows = QApplication::topLevelWidgets();
        for (auto window = windows.rbegin(); window != windows.rend(); ++window) {
            auto *dialog = qobject_cast<QDialog *>(*window);
            if (auto *login = qobject_cast<CLoginDlg *>(dialog))
                control = login;
            else if (dialog != nullptr && dialog->isVisible())
                dialog->reject();
        }
        // Also while it sits in the tray: it ends the way Exit does, the workers stopped first.
        if (control != nullptr)
            control->OnExit();
    }

    QSocketNotifier m_Notifier;
    bool m_bRequested = false;
};

// The guard while the application object exists; null before and after.
CTerminationGuard *g_pTerminationGuard = nullptr;

bool IsTerminationRequested()
{
    return g_pTerminationGuard != nullptr && g_pTerminationGuard->IsRequested();
}

// The control window while it runs, for OnExitWhileRunning.
CLoginDlg *g_pRunningLoginDlg = nullptr;

// Qt ends the process with exit() from inside the event loop when the display connection breaks:
// the workers would go on while the static objects they use are destroyed. No window is touched
// here, the display being gone.
void OnExitWhileRunning()
{
    CLoginDlg *dlg = std::exchange(g_pRunningLoginDlg, nullptr);
    if (dlg == nullptr)
        return;
    dlg->StopWorkers();
    CIcons::GetInstance().Clear();
    // Nothing is left to save (settings are saved when changed), and a worker that Stop gave up
    // on must not see the static objects destroyed under it: end here, with Qt's status.
    _exit(EXIT_FAILURE);
}

QtMessageHandler g_previousMessageHandler = nullptr;

// Qt says this on the user-interface thread just before it calls exit(). Ending here, before exit
// has destroyed any static object, matters: a worker may be inside Qt (an icon being decoded)
// and some of Qt's static objects come into being after the exit handler was registered, so they
// would be destroyed before it runs.
void OnQtMessage(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (g_previousMessageHandler != nullptr)
        g_previousMessageHandler(type, context, text);
    if (type == QtWarningMsg && text.startsWith(QLatin1String("The X11 connection broke")))
        OnExitWhileRunning();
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
    m_pLoginDlg->show();
    // Registered once the objects the workers use exist, so that it runs before they are
    // destroyed at exit.
    CIcons::GetInstance();
    static const bool exitHandled = std::atexit(OnExitWhileRunning) == 0;
    static const QtMessageHandler previous = qInstallMessageHandler(OnQtMessage);
    g_previousMessageHandler = previous;
    g_pRunningLoginDlg = exitHandled ? m_pLoginDlg.get() : nullptr;
    QTimer::singleShot(0, m_pLoginDlg.get(), &CLoginDlg::OfferServerSetup);
    // A signal that came before the window showed ended the program already.
    if (m_pLoginDlg->isVisible() && !IsTerminationRequested())
        loop.exec();
    g_pRunningLoginDlg = nullptr;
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
    if (m_pSingleInstance != nullptr) {
        QObject::connect(m_pSingleInstance, &CSingleInstance::ShowRequested, &host, [&host] {
            if (CLoginDlg *control = host.GetLoginDlg())
                control->OnShow();
        });
    }
    if (m_bStartPolling) {
        // Runs once the control window is up, and does what its Start button would.
        QTimer::singleShot(0, &host, [&host] {
            CLoginDlg *control = host.GetLoginDlg();
            if (control != nullptr && CLoginDlg::IsAuthorized(CSettings::GetInstance()))
                control->OnStart();
        });
    }
    host.RunControlWindow();
    // The icon cache holds images; they go before the imaging side does.
    CIcons::GetInstance().Clear();
}

bool CCorvaneApp::InitInstance()
{
    SetCharacterLocale();
    // The signing library sets itself up on its first call without a lock.
    Services::Init();
    QApplication::setQuitOnLastWindowClosed(false);
    // Loaded once here; the poller, the authorization and the list reader share it.
    const std::shared_ptr<const CAppConfig> config = CAppConfigStore::GetInstance().Get();
    // Before the control window counts the account as authorized and before the poller reads it.
    CTokenStore(CSettings::GetInstance())
        .Load(QString::fromStdString(config->GetApiBase()),
              QString::fromStdString(config->GetConsumerKey()));

    // Said once, here: the band is not shown where it could be neither on top nor in place.
    if (!CMessageDlg::CanShowOn(QGuiApplication::platformName()))
        ShowMessageBox(nullptr, LoadText(TextId::BandNeedsX11));

    if (!IsTerminationRequested())
        RunHost();
    return false;
}

void CCorvaneApp::ProtectSecrets()
{
    // No core file and no attaching debugger of the same user ever sees the token or the secrets.
    prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
    CAppConfig::TakeEnvironment();
}

std::optional<int> CCorvaneApp::ReadCommandLine(int &argc, char **argv,
                                                 CCommandLine &commandLine)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Scrolls each new post of the chosen timelines once across the screen."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption verboseOption(
        QStringLiteral("verbose"),
        QStringLiteral("Log each request's path and status and why an answer was not read "
                       "(corvane.auth, corvane.net, corvane.poll)."));
    parser.addOption(verboseOption);
    const QCommandLineOption startOption(
        QStringLiteral("start"),
        QStringLiteral("Start polling at once when an account is authorized."));
    parser.addOption(startOption);

    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    if (!parser.parse(arguments)) {
        std::fprintf(stderr, "%s\nTry --help.\n", qPrintable(parser.errorText()));
        return EXIT_FAILURE;
    }
    if (parser.isSet(version)) {
        std::printf("corvane %s\n", CORVANE_VERSION);
        return EXIT_SUCCESS;
    }
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        // The usage line names the program as it was started; that needs an application object,
        // though not a display.
        const QCoreApplication named(argc, argv);
        std::fputs(qPrintable(parser.helpText()), stdout);
        return EXIT_SUCCESS;
    }
    commandLine.m_bVerbose = parser.isSet(verboseOption);
    commandLine.m_bStart = parser.isSet(startOption);
    return std::nullopt;
}

int CCorvaneApp::Main(int argc, char **argv)
{
    ProtectSecrets();
    // From the first line on, a signal is kept until the program can end cleanly.
    InstallSignalHandlers();
    CCommandLine commandLine;
    if (const std::optional<int> status = ReadCommandLine(argc, argv, commandLine))
        return *status;
    if (commandLine.m_bVerbose)
        QLoggingCategory::setFilterRules(QStringLiteral("corvane.*.debug=true"));
    ChoosePlatform();
    QApplication application(argc, argv);
    std::unique_ptr<CTerminationGuard> terminationGuard;
    if (g_signalPipe[0] >= 0)
        terminationGuard = std::make_unique<CTerminationGuard>(g_signalPipe[0]);
    g_pTerminationGuard = terminationGuard.get();
    const auto forgetGuard = qScopeGuard([] { g_pTerminationGuard = nullptr; });
    // The desktop matches the windows and the tray icon to the installed menu entry by this id.
    QGuiApplication::setDesktopFileName(QStringLiteral("io.github.corvane.Corvane"));
    const CTranslations translations(QLocale::system());

    CSingleInstance instance(UserRuntimeFolder());
    if (!instance.IsFirst()) {
        if (instance.ShowRunning())
            return EXIT_SUCCESS;
        std::fputs("corvane: another instance runs but does not answer\n", stderr);
        return EXIT_FAILURE;
    }
    CCorvaneApp app;
    app.m_pSingleInstance = &instance;
    app.m_bStartPolling = commandLine.m_bStart;
    app.InitInstance();
    return EXIT_SUCCESS;
}
