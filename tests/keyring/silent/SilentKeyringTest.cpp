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

class SilentKeyringTest : public TokenStoreFixture
{
};

} // namespace

TEST_F(SilentKeyringTest, GivesUpAndKeepsThePairSealedInTheFile)
{
    using namespace std::chrono_literals;
    const CKeyring keyring(Service(), 300ms);
    QString value;
    EXPECT_EQ(keyring.Read(QStringLiteral("entry"), value), CKeyring::Answer::Unavailable);
    EXPECT_FALSE(keyring.Write(QStringLiteral("entry"), QStringLiteral("value")));

    const Pair account { QStringLiteral("1234567-token"), QStringLiteral("secret") };
    WriteFileAccount(account, QStringLiteral("hanako_y"));
    CSettings settings(m_strPath);
    CTokenStore(settings, keyring).Load();
    EXPECT_EQ(SettingsPair(settings), account);
    EXPECT_TRUE(CSealer::IsSealed(FileValue(QStringLiteral("OAuthToken"))));
}
