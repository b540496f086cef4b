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

void CAuthorizationWaitDlg::Work()
{
    m_fnStep(GetStopState().Flag());
}
