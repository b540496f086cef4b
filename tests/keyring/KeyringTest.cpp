// SPDX-License-Identifier: MIT
#include "platform/Keyring.h"
#include "settings/Settings.h"
#include "settings/TokenStore.h"
#include "TokenStoreFixture.h"

#include <gtest/gtest.h>

// Runs on a private session bus with an unlocked GNOME keyring (run-with-keyring).
namespace {

const TokenStoreFixture::Pair FileAccount { QStringLiteral("1111111-file-token"),
                                            QStringLiteral("file-secret") };
const TokenStoreFixture::Pair KeyringAccount { QStringLiteral("2222222-keyring-token"),
                                               QStringLiteral("keyring-secret") };

class KeyringTest : public TokenStoreFixture
{
};

} // namespace

TEST_F(KeyringTest, KeepsReplacesAndRemovesAnEntry)
{
    const CKeyring keyring = Keyring();
    QString value = QStringLiteral("untouched");
    EXPECT_EQ(keyring.Read(QStringLiteral("entry"), value), CKeyring::Answer::NotFound);
    EXPECT_EQ(value, QStringLiteral("untouched"));
    for (const QString &written : { QStringLiteral("first ✓"), QStringLiteral("second") }) {
        ASSERT_TRUE(keyring.Write(QStringLiteral("entry"), written));
        EXPECT_EQ(keyring.Read(QStringLiteral("entry"), value), CKeyring::Answer::Found);
        EXPECT_EQ(value, written);
    }
    EXPECT_TRUE(keyring.Remove(QStringLiteral("entry")));
    EXPECT_EQ(keyring.Read(QStringLiteral("entry"), value), CKeyring::Answer::NotFound);
    EXPECT_TRUE(keyring.Remove(QStringLiteral("entry")));
}

TEST_F(KeyringTest, LoadTakesThePairFromWhereItIsNewest)
{
    struct Case
    {
        const char *name;
        std::optional<Pair> inFile;
        std::optional<Pair> inKeyring;
        Pair loaded;
    };
    const Case cases[] = {
        { "a pair in the file moves to the keyring", FileAccount, std::nullopt, FileAccount },
        { "a pair in the keyring is taken from there", std::nullopt, KeyringAccount,
          KeyringAccount },
        // Written while no keyring answered, so later than the keyring's.
        { "the file's pair replaces the keyring's", FileAccount, KeyringAccount, FileAccount },
        { "no pair anywhere", std::nullopt, std::nullopt, Pair() },
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ASSERT_TRUE(Keyring().Remove(CTokenStore::EntryKey()));
        WriteFileAccount(testCase.inFile.value_or(Pair()), QStringLiteral("hanako_y"));
        if (testCase.inKeyring) {
            CSettings holder(m_folder.path() + QStringLiteral("/other.ini"));
            holder.SetOAuthToken(testCase.inKeyring->first);
            holder.SetOAuthTokenSecret(testCase.inKeyring->second);
            CTokenStore(holder, Keyring()).Save();
        }

        CSettings settings(m_strPath);
        CTokenStore(settings, Keyring()).Load();
        EXPECT_EQ(SettingsPair(settings), testCase.loaded);
        EXPECT_EQ(FileValue(QStringLiteral("OAuthToken")), QString());
        EXPECT_EQ(FileValue(QStringLiteral("OAuthTokenSecret")), QString());
        EXPECT_EQ(FileValue(QStringLiteral("ScreenName")), QStringLiteral("hanako_y"));
        const std::optional<Pair> kept = KeyringPair();
        if (testCase.loaded == Pair())
            EXPECT_FALSE(kept.has_value());
        else
            EXPECT_EQ(kept, testCase.loaded);

        // Saving the other settings (the settings dialog does) keeps the pair out of the file.
        settings.Serialize(true);
        EXPECT_EQ(FileValue(QStringLiteral("OAuthToken")), QString());
        CSettings restarted(m_strPath);
        CTokenStore(restarted, Keyring()).Load();
        EXPECT_EQ(SettingsPair(restarted), testCase.loaded);
    }
}

TEST_F(KeyringTest, AnOldFileWithAPlainPairMovesItToo)
{
    CIniFile file(m_strPath);
    file.WriteString(QStringLiteral("Account"), QStringLiteral("OAuthToken"), FileAccount.first,
                     false);
    file.WriteString(QStringLiteral("Account"), QStringLiteral("OAuthTokenSecret"),
                     FileAccount.second, false);

    CSettings settings(m_strPath);
    CTokenStore(settings, Keyring()).Load();
    EXPECT_EQ(SettingsPair(settings), FileAccount);
    EXPECT_EQ(KeyringPair(), FileAccount);
    EXPECT_EQ(FileValue(QStringLiteral("OAuthToken")), QString());
    EXPECT_EQ(FileValue(QStringLiteral("OAuthTokenSecret")), QString());
}

TEST_F(KeyringTest, SaveAtTheEndOfAnAuthorizationKeepsOrForgetsThePair)
{
    CSettings settings(m_strPath);
    CTokenStore store(settings, Keyring());
    store.Load();
    settings.SetOAuthToken(KeyringAccount.first);
    settings.SetOAuthTokenSecret(KeyringAccount.second);
    settings.SetScreenName(QStringLiteral("taro"));
    store.Save();
    EXPECT_EQ(KeyringPair(), KeyringAccount);
    EXPECT_EQ(FileValue(QStringLiteral("OAuthToken")), QString());
    EXPECT_EQ(FileValue(QStringLiteral("ScreenName")), QStringLiteral("taro"));

    // A failed authorization forgets the account everywhere.
    settings.SetOAuthToken(QString());
    settings.SetOAuthTokenSecret(QString());
    settings.SetScreenName(QString());
    store.Save();
    EXPECT_FALSE(KeyringPair().has_value());
    CSettings restarted(m_strPath);
    CTokenStore(restarted, Keyring()).Load();
    EXPECT_EQ(SettingsPair(restarted), Pair());
}
