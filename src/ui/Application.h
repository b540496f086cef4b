// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QDialog>

#include <memory>
#include <optional>

class CLoginDlg;
class CSingleInstance;

// The hidden host: the owner of the control window and of the band. It is never shown; it runs
// the control window until the program ends.
class CCorvaneDlg : public QDialog
{
    Q_OBJECT

public:
    CCorvaneDlg();
    ~CCorvaneDlg() override;

    // Builds the control window, runs it until it ends and tears it down with its workers.
    void RunControlWindow();
    // The control window while it runs; null before and after.
    CLoginDlg *GetLoginDlg() const { return m_pLoginDlg.get(); }

private:
    std::unique_ptr<CLoginDlg> m_pLoginDlg;
};

// Start-up and shutdown of the whole program, in an order later steps rely on.
class CCorvaneApp
{
public:
    // The program: reads the command line, prepares the platform, gives way to a running
    // instance or runs InitInstance, and returns the exit status.
    static int Main(int argc, char **argv);
    // What the command line asks of a run.
    struct CCommandLine
    {
        // --verbose: the logging categories on.
        bool m_bVerbose = false;
        // --start: polling starts once the control window is up, for an authorized account.
        bool m_bStart = false;
    };
    // Reads the command line before anything needs a display. When the program ends there
    // (--help, --version, a wrong option) it prints what was asked and gives the exit status.
    static std::optional<int> ReadCommandLine(int &argc, char **argv, CCommandLine &commandLine);

    // Runs the program inside an existing QApplication; false, as nothing is left to run.
    bool InitInstance();

    // Makes the process non-dumpable and moves the configuration's variables out of the
    // environment; first thing in Main, before any thread runs.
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
    // Runs the host window's life: called by InitInstance, exposed for tests that drive the
    // running control window (from a timer) under a real display.
    void RunHost();

private:
    // Shows the control window when a later start asks; none in tests.
    CSingleInstance *m_pSingleInstance = nullptr;
    bool m_bStartPolling = false;
};
