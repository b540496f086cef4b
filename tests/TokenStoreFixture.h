// SPDX-License-Identifier: MIT
#pragma once

#include "platform/Keyring.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "settings/TokenStore.h"
#include "ScopedConfigHome.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <utility>

// A Setting.ini of the test's own and a keyring entry of its own, for the token store's tests.
class TokenStoreFixture : public ::testing::Test
{
public:
    using Pair = std::pair<QString, QString>;

protected:
    void SetUp() override { ASSERT_TRUE(m_folder.isValid()); }

    // The keyring service of this test alone, so tests sharing a keyring never meet.
    static QString Service()
    {
        const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
        return QStringLiteral("CorvaneTest.%1.%2").arg(test->test_suite_name(), test->name());
    }
    static CKeyring Keyring() { return CKeyring(Service()); }
    // The server the program is configured for.
    static QString ApiBase() { return QStringLiteral("https://example.social/api"); }
    static QString ConsumerKey() { return QStringLiteral("consumer-key"); }
    static QString EntryKey() { return CTokenStore::EntryKey(ApiBase(), ConsumerKey()); }
    // What the program does at its start.
    static void Load(CSettings &settings, const CKeyring &keyring = Keyring())
    {
        CTokenStore(settings, keyring).Load(ApiBase(), ConsumerKey());
    }

    // Saves an account in the file as the program did before it knew keyrings.
    void WriteFileAccount(const Pair &pair, const QString &screenName) const
    {
        CSettings settings(m_strPath);
        settings.SetOAuthToken(pair.first);
        settings.SetOAuthTokenSecret(pair.second);
        settings.SetScreenName(screenName);
        settings.Serialize(true);
    }
    QString FileValue(const QString &key) const
    {
        return CIniFile(m_strPath).GetString(QStringLiteral("Account"), key, QString(), false);
    }
    static Pair SettingsPair(const CSettings &settings)
    {
        return { settings.GetOAuthToken(), settings.GetOAuthTokenSecret() };
    }
    // Puts a pair in the keyring as the token store keeps it.
    static bool WriteKeyringPair(const QString &entry, const Pair &pair,
                                 const CKeyring &keyring = Keyring())
    {
        const QJsonObject object { { "token", pair.first }, { "secret", pair.second } };
        return keyring.Write(entry, QString::fromUtf8(QJsonDocument(object).toJson()));
    }
    // The pair the keyring holds for a server; nothing when it has no entry.
    static std::optional<Pair> KeyringPair(const QString &entry = EntryKey(),
                                           const CKeyring &keyring = Keyring())
    {
        QString stored;
        if (keyring.Read(entry, stored) != CKeyring::Answer::Found)
            return std::nullopt;
        const QJsonObject object = QJsonDocument::fromJson(stored.toUtf8()).object();
        return Pair { object.value("token").toString(), object.value("secret").toString() };
    }

    ScopedConfigHome m_home;
    QTemporaryDir m_folder;
    QString m_strPath = m_folder.path() + QStringLiteral("/Setting.ini");
};
