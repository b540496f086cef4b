#pragma once

#include <QByteArray>
#include <QDialog>

#include <memory>

class CLoginDlg;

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
    // The program: prepares the platform, runs InitInstance and returns the exit status.
    static int Main(int argc, char **argv);

    // Runs the program inside an existing QApplication; false, as nothing is left to run.
    bool InitInstance();

    // Sets QT_QPA_PLATFORM from ChoosePlatform's answer; must run before the QApplication exists.
    static void ChoosePlatform();
    // The platform to run on, or empty to leave the choice to Qt: X11 through XWayland wherever
    // an X server is reachable and Wayland would be used otherwise, even when it was asked for.
    static QByteArray ChoosePlatform(const QByteArray &requested, bool waylandSession,
                                     bool x11Display);
    // A UTF-8 character-type locale, so wide white-space tests know U+3000.
    static void SetCharacterLocale();
    // SIGINT, SIGTERM and SIGHUP end the control window as Exit does.
    static void InstallSignalHandlers();
    // Runs the host window's life: called by InitInstance, exposed for tests that drive the
    // running control window (from a timer) under a real display.
    void RunHost();
};
