// SPDX-License-Identifier: MIT
#pragma once

#include "app/Application.h"

#include <QDialog>

#include <memory>

class CLoginDlg;

// The hidden host: the owner of the control window and of the band. It is never shown; it runs
// the control window until the program ends.
class CCorvaneDlg : public QDialog, public CCorvaneApp::CUserInterface
{
    Q_OBJECT

public:
    CCorvaneDlg();
    ~CCorvaneDlg() override;

    void ShowMessage(const QString &text) override;
    // Not QDialog::exec: minimising to the tray hides the window, and hiding a dialog ends its
    // exec loop.
    void RunControlWindow(CController &controller) override;
    void ShowControlWindow() override;
    // Every open dialog is closed, innermost first, and one opened later (the step after a
    // cancelled one) is closed as soon as it shows: a logout or a service manager waits.
    void Terminate() override;

    // The control window while it runs; null before and after.
    CLoginDlg *GetLoginDlg() const { return m_pLoginDlg.get(); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::unique_ptr<CLoginDlg> m_pLoginDlg;
    bool m_bTerminating = false;
};
