// SPDX-License-Identifier: MIT
#include "platform/Sealer.h"
#include "settings/Settings.h"
#include "settings/TokenStore.h"
#include "TokenStoreFixture.h"

#include <QFile>

#include <gtest/gtest.h>

// The test program reaches no session bus (TestMain), as on a desktop without a keyring.
namespace {

const TokenStoreFixture::Pair Account { QStringLiteral("1234567-token"),
                                        QStringLiteral("secret-of-the-token") };

QByteArray Bytes(const QString &path)
{
    // A file that can't be opened gives the same empty result as an empty file.
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class TokenStoreWithoutKeyringTest : public TokenStoreFixture
{
};

} // namespace

TEST_F(TokenStoreWithoutKeyringTest, LoadKeepsTheSealedFileAsItIs)
{
    WriteFileAccount(Account, QStringLiteral("hanako_y"));
    // Taken before the load, so that the comparison below notices a load that rewrites the file
    // even when the pair still reads back correctly.
    const QByteArray before = Bytes(m_strPath);

    CSettings settings(m_strPath);
    Load(settings);
    EXPECT_EQ(SettingsPair(settings), Account);
    EXPECT_EQ(Bytes(m_strPath), before);
    EXPECT_TRUE(CSealer::IsSealed(FileValue(QStringLiteral("OAuthToken"))));
}

TEST_F(TokenStoreWithoutKeyringTest, SaveSealsThePairInTheFile)
{
    // Both rounds use the same path, so the empty pair is saved over what the first round left
    // there.
    for (const Pair &pair : { Account, Pair() }) {
        SCOPED_TRACE(pair.first.toStdString());
        CSettings settings(m_strPath);
        CTokenStore store(settings, Keyring());
        store.Load(ApiBase(), ConsumerKey());
        settings.SetOAuthToken(pair.first);
        settings.SetOAuthTokenSecret(pair.second);
        store.Save();

        // An empty value has to be stored unsealed: for Account both sides are true, for the empty
        // pair both are false.
        EXPECT_EQ(CSealer::IsSealed(FileValue(QStringLiteral("OAuthToken"))),
                  !pair.first.isEmpty());
        EXPECT_EQ(CSealer::IsSealed(FileValue(QStringLiteral("OAuthTokenSecret"))),
                  !pair.second.isEmpty());
        // A second settings object on the same path makes the pair come from the file, not from
        // the memory of the object that saved it.
        CSettings reloaded(m_strPath);
        Load(reloaded);
        EXPECT_EQ(SettingsPair(reloaded), pair);
    }
}
