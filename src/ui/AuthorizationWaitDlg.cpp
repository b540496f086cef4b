// SPDX-License-Identifier: MIT
#include "ui/AuthorizationWaitDlg.h"

#include "platform/Texts.h"

#include <utility>

CAuthorizationWaitDlg::CAuthorizationWaitDlg(QWidget *parent, CAuthorization::Step step)
    : CWaitDlg(parent, LoadText(TextId::AuthorizationWaitTitle),
               LoadText(TextId::AuthorizationWaitText), ShowDelayMs),
      m_fnStep(std::move(step))
{
}

CAuthorizationWaitDlg::~CAuthorizationWaitDlg()
{
    Stop();
}

bool CAuthorizationWaitDlg::RunStep(QWidget *parent, const CAuthorization::Step &step)
{
    CAuthorizationWaitDlg dlg(parent, step);
    return dlg.exec() == QDialog::Accepted;
}

CWorkThread::Job CAuthorizationWaitDlg::MakeWork()
{
    // A copy: the step and what it captured stay with a run that outlives this dialog.
    return [step = m_fnStep](CStopState &stop) { step(stop.Flag()); };
}
