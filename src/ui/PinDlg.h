// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;

// Asks for the PIN that the service shows after the user allowed access in the browser, and
// shows the authorization URL for when no browser opened.
class CPinDlg : public QDialog
{
    Q_OBJECT

public:
    explicit CPinDlg(QWidget *parent = nullptr);

    // Runs the dialog modally for url; on OK pin receives the trimmed PIN.
    static bool Ask(QWidget *parent, const QString &url, QString &pin);

    QString m_strPin;
    QString m_strUrl;

    void accept() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void OnPaste();
    void OnCopy();
    void UpdateData(bool save);

    QLineEdit *m_pPinEdit = nullptr;
    QLineEdit *m_pUrlEdit = nullptr;
    bool m_bInitialized = false;
};
