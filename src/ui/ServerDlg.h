// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>
#include <QString>

#include <string>

class CAppConfigStore;
class QCheckBox;
class QLabel;
class QLineEdit;

// The server the program talks to: its address, from which the program finds out what the server
// speaks and, where the server lets it, registers itself; or, for an API v1 server that cannot be
// found that way, the API's URL, the version segment of its REST paths and the consumer
// credentials the server gave the user's registration of the program; or a Bluesky account: its
// handle and an app password, which sign in at once (the handle alone cannot be told from a
// server's address, so a check box chooses). OK sets the server up on a worker, saves it to the
// user's configuration file and makes it current at once; a Bluesky account signed in replaces the
// stored one.
class CServerDlg : public QDialog
{
    Q_OBJECT

public:
    // Shows the configuration of configs (for a Bluesky account, with the stored account's
    // handle); OK replaces it and saves it to confPath.
    CServerDlg(CAppConfigStore &configs, const QString &confPath, QWidget *parent = nullptr);

    void accept() override;

    // After OK: the stored account was forgotten, as it belonged to the previous server.
    bool IsAccountCleared() const { return m_bAccountCleared; }

private:
    void ShowKind(const std::string &kind);
    // Enables the fields of a Bluesky account, or those of a server's address.
    void ShowBluesky(bool bluesky);

    CAppConfigStore &m_configs;
    QString m_strConfPath;
    bool m_bAccountCleared = false;

    QLineEdit *m_pAddressEdit = nullptr;
    QLabel *m_pKindLabel = nullptr;
    QLineEdit *m_pApiBaseEdit = nullptr;
    QLineEdit *m_pApiVersionEdit = nullptr;
    QLineEdit *m_pConsumerKeyEdit = nullptr;
    QLineEdit *m_pConsumerSecretEdit = nullptr;
    QCheckBox *m_pBlueskyCheck = nullptr;
    QLineEdit *m_pHandleEdit = nullptr;
    QLineEdit *m_pAppPasswordEdit = nullptr;
    QLineEdit *m_pEntrywayEdit = nullptr;
};
