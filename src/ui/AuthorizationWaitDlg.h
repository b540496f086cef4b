// SPDX-License-Identifier: MIT
#pragma once

#include "account/Authorization.h"
#include "ui/WaitDlg.h"

// Runs one network step of the authorization on a worker while it says that the account is
// being authorized; the user can cancel it.
class CAuthorizationWaitDlg : public CWaitDlg
{
    Q_OBJECT

public:
    CAuthorizationWaitDlg(QWidget *parent, CAuthorization::Step step);
    ~CAuthorizationWaitDlg() override;

    // Runs step under this dialog, modal to parent; false when the user cancelled it.
    static bool RunStep(QWidget *parent, const CAuthorization::Step &step);

    // An answer quicker than this shows no dialog.
    static constexpr int ShowDelayMs = 500;

protected:
    Job MakeWork() override;

private:
    const CAuthorization::Step m_fnStep;
};
