// SPDX-License-Identifier: MIT
#include "platform/Keyring.h"
#include "platform/Sealer.h"
#include "settings/Settings.h"
#include "settings/TokenStore.h"
#include "TokenStoreFixture.h"

#include <gtest/gtest.h>

#include <chrono>

// Runs on a bus whose keyring service never answers (run-with-keyring --silent).
namespace {

// Checks the token store against a keyring that never replies, so that calls end by timeout. The
// first test loads an account and expects it to stay usable, with both values sealed in the ini
// file. The second clears an account and expects a mark in the file that is still there after a
// restart.
class SilentKeyringTest : public TokenStoreFixture
{
};

} // namespace

TEST_F(SilentKeyringTest, GivesUpAndKeepsThePairSealedInTheFile)
{
    using namespace std::chrono_literals;
    // The short timeout keeps the test quick, since a call to the silent service ends only when
    // its time is up.
    const CKeyring keyring(Service(), 300ms);
    QString value;
    EXPECT_EQ(keyring.Read(QStringLiteral("entry"), value), CKeyring::Answer::Unavailable);
    EXPECT_FALSE(keyring.Write(QStringLiteral("entry"), QStringLiteral("value")));

    const Pair account { QStringLiteral("1234567-token"), QStringLiteral("secret") };
    for (const bool plain : { false, true }) {
        SCOPED_TRACE(plain ? "a pair in plain text is sealed" : "a sealed pair stays sealed");
        WriteFileAccount(account, QStringLiteral("hanako_y"));
        // The second round overwrites both keys with readable text, so the load starts from
        // unsealed values; the screen name stays as written.
        if (plain) {
            CIniFile file(m_strPath);
            file.WriteString(QStringLiteral("Account"), QStringLiteral("OAuthToken"),
                             account.first, false);
            file.WriteString(QStringLiteral("Account"), QStringLiteral("OAuthTokenSecret"),
                             account.second, false);
        }
        CSettings settings(m_strPath);
        Load(settings, keyring);
        EXPECT_EQ(SettingsPair(settings), account);
        EXPECT_TRUE(CSealer::IsSealed(FileValue(QStringLiteral("OAuthToken"))));
        EXPECT_TRUE(CSealer::IsSealed(FileValue(QStringLiteral("OAuthTokenSecret"))));
        EXPECT_EQ(FileValue(QStringLiteral("ScreenName")), QStringLiteral("hanako_y"));
    }
}

TEST_F(SilentKeyringTest, AClearedAccountIsMarkedForgottenUntilTheKeyringAnswers)
{
    using namespace std::chrono_literals;
    const CKeyring keyring(Service(), 300ms);
    CSettings settings(m_strPath);
    CTokenStore store(settings, keyring);
    store.Load(ApiBase(), ConsumerKey());
    settings.SetOAuthToken(QStringLiteral("1234567-token"));
    settings.SetOAuthTokenSecret(QStringLiteral("secret"));
    store.Save();

    settings.SetOAuthToken(QString());
    settings.SetOAuthTokenSecret(QString());
    store.Save();
    EXPECT_EQ(FileValue(QStringLiteral("ForgottenInKeyring")), EntryKey());
    CSettings restarted(m_strPath);
    Load(restarted, keyring);
    EXPECT_EQ(SettingsPair(restarted), Pair());
    // This load could not delete the entry either, so the mark has to stay for a start at which
    // the keyring answers.
    EXPECT_EQ(FileValue(QStringLiteral("ForgottenInKeyring")), EntryKey());
}
