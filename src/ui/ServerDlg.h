// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>
#include <QString>

class CAppConfigStore;
class QLineEdit;

// The server the program talks to: the API's URL, the version segment of its REST paths and the
// consumer credentials the server gave the user's registration of the program. OK checks them,
// saves them to the user's configuration file and makes them current at once.
class CServerDlg : public QDialog
{
    Q_OBJECT

public:
    // Shows the configuration of configs; OK replaces it and saves it to confPath.
    CServerDlg(CAppConfigStore &configs, const QString &confPath, QWidget *parent = nullptr);

    void accept() override;

    // After OK: the stored account was forgotten, as it belonged to the previous server.
    bool IsAccountCleared() const { return m_bAccountCleared; }

private:
    CAppConfigStore &m_configs;
    QString m_strConfPath;
    bool m_bAccountCleared = false;

    QLineEdit *m_pApiBaseEdit = nullptr;
    QLineEdit *m_pApiVersionEdit = nullptr;
    QLineEdit *m_pConsumerKeyEdit = nullptr;
    QLineEdit *m_pConsumerSecretEdit = nullptr;
};
