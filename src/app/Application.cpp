// SPDX-License-Identifier: MIT
#include "app/Application.h"

#include "app/Controller.h"
#include "platform/SingleInstance.h"
#include "platform/Texts.h"
#include "platform/Translations.h"
#include "platform/UserFolders.h"
#include "service/Services.h"
#include "settings/AppConfig.h"
#include "settings/AppConfigStore.h"
#include "settings/Settings.h"
#include "settings/TokenStore.h"

#include <QCommandLineParser>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QTimer>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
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

// Turns each signal the handler wrote into the pipe into a call on the user-interface thread.
class CTerminationWatcher
{
public:
    CTerminationWatcher(int signalFd, std::function<void()> terminate)
        : m_Notifier(signalFd, QSocketNotifier::Read)
    {
        QObject::connect(&m_Notifier, &QSocketNotifier::activated, &m_Notifier,
                         [this, signalFd, terminate = std::move(terminate)] {
                             char byte;
                             [[maybe_unused]] const ssize_t got = read(signalFd, &byte, 1);
                             m_bRequested = true;
                             terminate();
                         });
    }

    bool IsRequested() const { return m_bRequested; }

private:
    QSocketNotifier m_Notifier;
    bool m_bRequested = false;
};

// The watcher while Run runs; null before and after.
CTerminationWatcher *g_pTerminationWatcher = nullptr;

// The controller while the control window runs, for OnExitWhileRunning.
CController *g_pRunningController = nullptr;

// Qt ends the process with exit() from inside the event loop when the display connection breaks:
// the workers would go on while the static objects they use are destroyed. No window is touched
// here, the display being gone.
void OnExitWhileRunning()
{
    CController *controller = std::exchange(g_pRunningController, nullptr);
    if (controller == nullptr)
        return;
    controller->StopWorkers();
    controller->ClearIcons();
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

CCorvaneApp::CCorvaneApp(const CCommandLine &commandLine) : m_CommandLine(commandLine) { }

bool CCorvaneApp::IsTerminationRequested()
{
    return g_pTerminationWatcher != nullptr && g_pTerminationWatcher->IsRequested();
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

void CCorvaneApp::RunHost(CUserInterface &ui)
{
    CController controller(CSettings::GetInstance());
    if (m_CommandLine.m_bStart) {
        // Runs once the control window is up, and does what its Start button would.
        QTimer::singleShot(0, &controller, [&controller] {
            if (CController::IsAuthorized(CSettings::GetInstance()))
                controller.Start();
        });
    }
    // Registered once the controller has made the objects the workers use (the display queue,
    // the icon cache), so that it runs before they are destroyed at exit.
    static const bool exitHandled = std::atexit(OnExitWhileRunning) == 0;
    static const QtMessageHandler previous = qInstallMessageHandler(OnQtMessage);
    g_previousMessageHandler = previous;
    g_pRunningController = exitHandled ? &controller : nullptr;
    ui.RunControlWindow(controller);
    g_pRunningController = nullptr;
    // The control window's end stopped the workers; the icons hold images, and they go before the
    // imaging side does.
    controller.ClearIcons();
}

void CCorvaneApp::InitInstance(CUserInterface &ui)
{
    SetCharacterLocale();
    // The signing library sets itself up on its first call without a lock.
    Services::Init();
    QGuiApplication::setQuitOnLastWindowClosed(false);
    // Loaded once here; the poller, the authorization and the list reader share it.
    const std::shared_ptr<const CAppConfig> config = CAppConfigStore::GetInstance().Get();
    // Before the control window counts the account as authorized and before the poller reads it.
    CTokenStore(CSettings::GetInstance())
        .Load(QString::fromStdString(config->GetApiBase()),
              QString::fromStdString(config->GetConsumerKey()));

    // Said once, here: the band is not shown where it could be neither on top nor in place.
    if (!CController::CanShowBandOn(QGuiApplication::platformName()))
        ui.ShowMessage(LoadText(TextId::BandNeedsX11));

    if (!IsTerminationRequested())
        RunHost(ui);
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

std::optional<int> CCorvaneApp::BeforeApplication(int &argc, char **argv,
                                                   CCommandLine &commandLine)
{
    ProtectSecrets();
    // From the first line on, a signal is kept until the program can end cleanly.
    InstallSignalHandlers();
    if (const std::optional<int> status = ReadCommandLine(argc, argv, commandLine))
        return status;
    if (commandLine.m_bVerbose)
        QLoggingCategory::setFilterRules(QStringLiteral("corvane.*.debug=true"));
    ChoosePlatform();
    return std::nullopt;
}

int CCorvaneApp::Run(CUserInterface &ui)
{
    std::unique_ptr<CTerminationWatcher> watcher;
    if (g_signalPipe[0] >= 0)
        watcher = std::make_unique<CTerminationWatcher>(g_signalPipe[0], [&ui] { ui.Terminate(); });
    g_pTerminationWatcher = watcher.get();
    const auto forgetWatcher = qScopeGuard([] { g_pTerminationWatcher = nullptr; });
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
    QObject::connect(&instance, &CSingleInstance::ShowRequested, &instance,
                     [&ui] { ui.ShowControlWindow(); });
    InitInstance(ui);
    return EXIT_SUCCESS;
}
