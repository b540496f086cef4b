// SPDX-License-Identifier: MIT
#pragma once

#include "platform/WorkThread.h"

#include <QDialog>

// Says that something is under way while a worker does it, and closes itself when the work has
// finished (Accepted). Escape, the Cancel button or the window's close request stop the worker
// and close it (Rejected); Enter does nothing.
class CWaitDlg : public QDialog, public CWorkThread
{
    Q_OBJECT

public:
    // With a showDelayMs, exec starts the work at once and shows the dialog only if the work is
    // still running by then.
    CWaitDlg(QWidget *parent, const QString &title, const QString &text, int showDelayMs = 0);
    ~CWaitDlg() override;

    int exec() override;

    void accept() override;
    void reject() override;

protected:
    // The work of a run, made on the dialog's thread (see CWorkThread::Job). It ends soon once
    // its run's stop state is set.
    virtual Job MakeWork() = 0;

    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    Job MakeJob() override;
    void StartWork();
    void End(int result);

    const int m_nShowDelayMs;
    bool m_bStarted = false;
    bool m_bDone = false;
};
