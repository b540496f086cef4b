// SPDX-License-Identifier: MIT
#pragma once

#include "account/Authorization.h"

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

// Asks for the PIN that the service shows after the user allowed access in the browser, and
// shows the authorization URL for when no browser opened. Where the browser brings the code back
// by itself, it waits for that and ends by itself; the user may choose to type a code instead.
class CPinDlg : public QDialog
{
    Q_OBJECT

public:
    explicit CPinDlg(QWidget *parent = nullptr);

    // Runs the dialog modally for question; on OK pin receives the trimmed PIN. Accepted with
    // pin empty when the question's redirect answered.
    static bool Ask(QWidget *parent, const CAuthorization::CPinQuestion &question, QString &pin);

    // Before the dialog shows: waits for redirect, which ends the dialog; typedCodeUrl is the
    // page to open when the user chooses to type a code, and the redirect is closed then.
    void WaitFor(CLoopbackRedirect *redirect, const QString &typedCodeUrl);

    QString m_strPin;
    QString m_strUrl;

    void accept() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void OnTypeCode();
    void OnPaste();
    void OnCopy();
    void UpdateData(bool save);

    // Enables typing the PIN, or waiting for the redirect with a way out to typing.
    void ShowTyping(bool typing);

    CLoopbackRedirect *m_pRedirect = nullptr;
    QString m_strTypedCodeUrl;
    QLabel *m_pIntro = nullptr;
    QPushButton *m_pPasteButton = nullptr;
    QPushButton *m_pTypeCodeButton = nullptr;
    QPushButton *m_pOkButton = nullptr;
    QLineEdit *m_pPinEdit = nullptr;
    QLineEdit *m_pUrlEdit = nullptr;
    bool m_bInitialized = false;
};
