// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>
#include <QString>

#include <string>

class CAppConfigStore;
class QLabel;
class QLineEdit;

// The server the program talks to: its address, from which the program finds out what the server
// speaks and, where the server lets it, registers itself; or, for an API v1 server that cannot be
// found that way, the API's URL, the version segment of its REST paths and the consumer
// credentials the server gave the user's registration of the program. OK sets the server up on a
// worker, saves it to the user's configuration file and makes it current at once.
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
    void ShowKind(const std::string &kind);

    CAppConfigStore &m_configs;
    QString m_strConfPath;
    bool m_bAccountCleared = false;

    QLineEdit *m_pAddressEdit = nullptr;
    QLabel *m_pKindLabel = nullptr;
    QLineEdit *m_pApiBaseEdit = nullptr;
    QLineEdit *m_pApiVersionEdit = nullptr;
    QLineEdit *m_pConsumerKeyEdit = nullptr;
    QLineEdit *m_pConsumerSecretEdit = nullptr;
};
