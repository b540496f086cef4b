// SPDX-License-Identifier: MIT
#include "settings/TokenStore.h"

#include "settings/Settings.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString TokenField = QStringLiteral("token");
const QString SecretField = QStringLiteral("secret");

} // namespace

CTokenStore::CTokenStore(CSettings &settings, const CKeyring &keyring)
    : m_settings(settings), m_keyring(keyring)
{
}

QString CTokenStore::ServiceName()
{
    return QStringLiteral("Corvane");
}

QString CTokenStore::EntryKey()
{
    return QStringLiteral("Account");
}

void CTokenStore::Load()
{
    QString stored;
    const CKeyring::Answer answer = m_keyring.Read(EntryKey(), stored);
    if (answer == CKeyring::Answer::Unavailable)
        return;
    // A pair in the file was written while no keyring answered, so it is the newer one.
    if (!m_settings.GetOAuthToken().isEmpty() || !m_settings.GetOAuthTokenSecret().isEmpty()) {
        if (StoreInKeyring())
            m_settings.Serialize(true);
        return;
    }
    m_settings.SetTokenInKeyring(true);
    if (answer == CKeyring::Answer::NotFound)
        return;
    const QJsonObject pair = QJsonDocument::fromJson(stored.toUtf8()).object();
    m_settings.SetOAuthToken(pair.value(TokenField).toString());
    m_settings.SetOAuthTokenSecret(pair.value(SecretField).toString());
}

CSettings::SaveResult CTokenStore::Save()
{
    StoreInKeyring();
    return m_settings.Serialize(true);
}

bool CTokenStore::StoreInKeyring()
{
    const QString token = m_settings.GetOAuthToken();
    const QString secret = m_settings.GetOAuthTokenSecret();
    bool stored = false;
    if (token.isEmpty() && secret.isEmpty()) {
        stored = m_keyring.Remove(EntryKey());
    } else {
        const QJsonObject pair { { TokenField, token }, { SecretField, secret } };
        const QByteArray json = QJsonDocument(pair).toJson(QJsonDocument::Compact);
        stored = m_keyring.Write(EntryKey(), QString::fromUtf8(json));
    }
    m_settings.SetTokenInKeyring(stored);
    return stored;
}
