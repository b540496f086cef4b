// SPDX-License-Identifier: MIT
#include "ui/WaitDlg.h"

#include "platform/Texts.h"
#include "ui/DialogLayout.h"
#include "ui/resource.h"

#include <QEvent>
#include <QEventLoop>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

CWaitDlg::CWaitDlg(QWidget *parent, const QString &title, const QString &text, int showDelayMs)
    : QDialog(parent), m_nShowDelayMs(showDelayMs)
{
    // A caption without a close box: the work or the Cancel button ends this dialog.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setWindowTitle(title);

    CDialogLayout layout(this, 8, 211, 59);
    auto *label = layout.Add(new QLabel(text), IDC_STATIC, 7, 14, 197, 8);
    label->setAlignment(Qt::AlignCenter);
    auto *cancel =
        layout.Add(new QPushButton(LoadText(TextId::CancelButton)), IDCANCEL, 80, 36, 50, 14);
    // Enter must not cancel by pressing the focused button.
    cancel->setAutoDefault(false);
    layout.FinishTabOrder();
    connect(cancel, &QPushButton::clicked, this, &CWaitDlg::reject);
}

CWaitDlg::~CWaitDlg()
{
    Stop();
}

int CWaitDlg::exec()
{
    if (m_nShowDelayMs > 0) {
        StartWork();
        // A dialog that flashes up and away takes the focus from its owner and gives it back
        // in a way that window managers do not always pass on: the owner's shortcuts then stay
        // dead. So a quick answer shows no dialog; the owner takes no input meanwhile.
        QEventLoop loop;
        connect(this, &QDialog::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(m_nShowDelayMs, &loop, &QEventLoop::quit);
        loop.exec(QEventLoop::ExcludeUserInputEvents);
        if (m_bDone)
            return result();
    }
    return QDialog::exec();
}

void CWaitDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    StartWork();
}

void CWaitDlg::StartWork()
{
    if (m_bStarted)
        return;
    m_bStarted = true;
    m_pNotifyWnd = this;
    m_nNotifyMsg = WM_WORKER_NOTIFY;
    Start();
}

CWorkThread::Job CWaitDlg::MakeJob()
{
    // Whatever goes wrong, the job must return normally: only then does the completion message
    // reach the dialog.
    return [work = MakeWork()](CStopState &stop) {
        try {
            work(stop);
        } catch (...) {
        }
    };
}

bool CWaitDlg::event(QEvent *event)
{
    if (event->type() == static_cast<QEvent::Type>(WM_WORKER_NOTIFY)) {
        End(QDialog::Accepted);
        return true;
    }
    return QDialog::event(event);
}

void CWaitDlg::accept() { }

void CWaitDlg::reject()
{
    End(QDialog::Rejected);
}

void CWaitDlg::End(int result)
{
    // A second completion message must not end a later run of the caller's event loop.
    if (m_bDone)
        return;
    m_bDone = true;
    // The stop flag reaches the request in flight, so a cancelled worker ends at once.
    Stop();
    done(result);
}
