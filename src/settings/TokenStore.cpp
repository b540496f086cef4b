// SPDX-License-Identifier: MIT
#include "settings/TokenStore.h"

#include "settings/Settings.h"

#include <QCryptographicHash>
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

QString CTokenStore::EntryKey(const QString &apiBase, const QString &consumerKey)
{
    // A digest, as the mark of a forgotten entry is kept in Setting.ini, where neither the server
    // nor the consumer key may appear. Neither value holds a line break.
    const QByteArray owner = (apiBase + u'\n' + consumerKey).toUtf8();
    return QStringLiteral("Account-")
        + QString::fromLatin1(QCryptographicHash::hash(owner, QCryptographicHash::Sha256).toHex());
}

void CTokenStore::SetServer(const QString &apiBase, const QString &consumerKey)
{
    m_settings.SetKeyringEntry(EntryKey(apiBase, consumerKey));
}

void CTokenStore::Load(const QString &apiBase, const QString &consumerKey)
{
    SetServer(apiBase, consumerKey);
    const QString entry = m_settings.GetKeyringEntry();
    QString stored;
    const CKeyring::Answer answer = m_keyring.Read(entry, stored);
    // A pair left in plain text is sealed now rather than at some later save.
    bool save = m_settings.IsStoredTokenPlain();
    if (answer != CKeyring::Answer::Unavailable) {
        const bool forgotten = m_settings.GetForgottenKeyringEntries().contains(entry);
        save = RemoveForgottenEntries() || save;
        // A pair in the file was written while no keyring answered, so it is the newer one.
        if (!m_settings.GetOAuthToken().isEmpty() || !m_settings.GetOAuthTokenSecret().isEmpty()) {
            save = StoreInKeyring() || save;
        } else {
            m_settings.SetTokenInKeyring(true);
            // A pair forgotten while the keyring kept it stays forgotten.
            if (answer == CKeyring::Answer::Found && !forgotten) {
                const QJsonObject pair = QJsonDocument::fromJson(stored.toUtf8()).object();
                m_settings.SetOAuthToken(pair.value(TokenField).toString());
                m_settings.SetOAuthTokenSecret(pair.value(SecretField).toString());
            }
        }
    }
    if (save)
        m_settings.Serialize(true);
    else
        // A pair read from the keyring is news to whoever follows the account.
        m_settings.AnnounceChanges();
}

CSettings::SaveResult CTokenStore::Save()
{
    StoreInKeyring();
    return m_settings.Serialize(true);
}

bool CTokenStore::StoreInKeyring()
{
    const QString entry = m_settings.GetKeyringEntry();
    const QString token = m_settings.GetOAuthToken();
    const QString secret = m_settings.GetOAuthTokenSecret();
    bool stored = false;
    if (token.isEmpty() && secret.isEmpty()) {
        stored = m_keyring.Remove(entry) == CKeyring::Answer::Found;
        MarkForgotten(entry, !stored);
    } else {
        const QJsonObject pair { { TokenField, token }, { SecretField, secret } };
        const QByteArray json = QJsonDocument(pair).toJson(QJsonDocument::Compact);
        stored = m_keyring.Write(entry, QString::fromUtf8(json));
        if (stored)
            MarkForgotten(entry, false);
    }
    m_settings.SetTokenInKeyring(stored);
    return stored;
}

bool CTokenStore::RemoveForgottenEntries()
{
    bool removed = false;
    const QStringList entries = m_settings.GetForgottenKeyringEntries();
    for (const QString &entry : entries) {
        if (m_keyring.Remove(entry) == CKeyring::Answer::Found) {
            MarkForgotten(entry, false);
            removed = true;
        }
    }
    return removed;
}

void CTokenStore::MarkForgotten(const QString &entry, bool forgotten)
{
    QStringList entries = m_settings.GetForgottenKeyringEntries();
    entries.removeAll(entry);
    if (forgotten)
        entries.append(entry);
    m_settings.SetForgottenKeyringEntries(entries);
}
