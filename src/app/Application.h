// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

class CController;

// Start-up and shutdown of the whole program, in an order later steps rely on.
class CCorvaneApp
{
public:
    // What the command line asks of a run.
    struct CCommandLine
    {
        // --verbose: the logging categories on.
        bool m_bVerbose = false;
        // --start: polling starts once the control window is up, for an authorized account.
        bool m_bStart = false;
    };

    // The windows, as start-up drives them.
    class CUserInterface
    {
    public:
        virtual ~CUserInterface() = default;
        // A message box with an OK button.
        virtual void ShowMessage(const QString &text) = 0;
        // Builds the control window on the controller, runs it until it ends and tears it down.
        virtual void RunControlWindow(CController &controller) = 0;
        // A later start asked for the control window.
        virtual void ShowControlWindow() = 0;
        // A termination signal came: every dialog ends, and the control window as Exit ends it.
        virtual void Terminate() = 0;
    };

    // Everything before the application object: protects the secrets, catches the termination
    // signals, reads the command line and chooses the platform. When the program ends there
    // (--help, --version, a wrong option) it gives the exit status.
    static std::optional<int> BeforeApplication(int &argc, char **argv,
                                                CCommandLine &commandLine);
    // Reads the command line before anything needs a display. When the program ends there
    // it prints what was asked and gives the exit status.
    static std::optional<int> ReadCommandLine(int &argc, char **argv, CCommandLine &commandLine);

    explicit CCorvaneApp(const CCommandLine &commandLine);

    // The program inside an existing application object: gives way to a running instance or runs
    // InitInstance, and returns the exit status.
    int Run(CUserInterface &ui);
    // Runs the program on the given windows.
    void InitInstance(CUserInterface &ui);

    // Makes the process non-dumpable and moves the configuration's variables out of the
    // environment; first thing, before any thread runs.
    static void ProtectSecrets();
    // Sets QT_QPA_PLATFORM from ChoosePlatform's answer; must run before the QApplication exists.
    static void ChoosePlatform();
    // The platform to run on, or empty to leave the choice to Qt: X11 through XWayland wherever
    // an X server is reachable and Wayland would be used otherwise, even when it was asked for.
    static QByteArray ChoosePlatform(const QByteArray &requested, bool waylandSession,
                                     bool x11Display);
    // A UTF-8 character-type locale, so wide white-space tests know U+3000.
    static void SetCharacterLocale();
    // SIGINT, SIGTERM and SIGHUP end the program as Exit does, whatever dialog is open; the
    // handlers are in place before the application object exists.
    static void InstallSignalHandlers();
    // A termination signal came during Run.
    static bool IsTerminationRequested();
    // Runs the controller's and the control window's life: called by InitInstance, exposed for
    // tests that drive the running control window (from a timer) under a real display.
    void RunHost(CUserInterface &ui);

private:
    CCommandLine m_CommandLine;
};
