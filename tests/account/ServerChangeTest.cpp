// SPDX-License-Identifier: MIT
#include "account/ServerChange.h"
#include "settings/AppConfig.h"
#include "settings/AppConfigStore.h"
#include "settings/Settings.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Checks what ChangeServer does to the active configuration, the signed-in account and the file on
// disk when the server configuration is replaced. Config builds the configurations; both tests
// then put an account into the CSettings singleton, call ChangeServer on a file in a temporary
// folder, and compare the store and the settings with what the returned ServerChange implies. The
// settings outlive a loop turn, so token, token secret and screen name have to be written again
// before each call, or a case would start from what the one before it left.
CAppConfig Config(const char *apiBase, const char *version, const char *key, const char *secret,
    const char *kind = CAppConfig::KindTwitter)
{
    CAppConfig config;
    // A fatal ASSERT returns without a value and so compiles only in a void function. A rejected
    // configuration therefore marks the test as failed but is still returned.
    EXPECT_TRUE(config.Assign(apiBase, version, key, secret, kind));
    return config;
}

TEST(ServerChangeTest, AnotherServerOrConsumerForgetsTheAccount)
{
    const struct
    {
        const char *name;
        CAppConfig config;
        bool writable;
        ServerChange result;
    } cases[] = {
        { "same server, new secret and segment",
            Config("https://example.social/api", "", "key", "new-secret"), true,
            ServerChange::Saved },
        { "same server written differently", Config("HTTPS://example.social/api/", "1", "key", "s"),
            true, ServerChange::Saved },
        { "another API base", Config("https://other.social/api", "", "key", "s"), true,
            ServerChange::AccountCleared },
        { "another consumer key", Config("https://example.social/api", "", "key2", "s"), true,
            ServerChange::AccountCleared },
        { "another kind at the same address",
            Config("https://example.social/api", "", "key", "s", CAppConfig::KindMastodon), true,
            ServerChange::AccountCleared },
        { "a file that cannot be written", Config("https://other.social/api", "", "key", "s"),
            false, ServerChange::NotSaved },
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CAppConfigStore configs(Config("https://example.social/api", "", "key", "secret"));
        CSettings &settings = CSettings::GetInstance();
        settings.SetOAuthToken(QStringLiteral("token"));
        settings.SetOAuthTokenSecret(QStringLiteral("token-secret"));
        settings.SetScreenName(QStringLiteral("hanako"));
        // Nothing here creates the folder "missing", so the write fails whatever rights the test
        // runs with.
        const QString path = dir.filePath(
            c.writable ? QStringLiteral("corvane.conf") : QStringLiteral("missing/corvane.conf"));

        EXPECT_EQ(ChangeServer(configs, c.config, path), c.result);

        const bool saved = c.result != ServerChange::NotSaved;
        EXPECT_EQ(configs.Get()->GetApiBase(),
            saved ? c.config.GetApiBase() : "https://example.social/api");
        EXPECT_EQ(
            configs.Get()->GetConsumerSecret(), saved ? c.config.GetConsumerSecret() : "secret");
        // NotSaved counts as kept, so a change that could not be written costs neither the server
        // nor the sign-in.
        const bool kept = c.result != ServerChange::AccountCleared;
        EXPECT_EQ(settings.GetOAuthToken(), kept ? QStringLiteral("token") : QString());
        EXPECT_EQ(
            settings.GetOAuthTokenSecret(), kept ? QStringLiteral("token-secret") : QString());
        EXPECT_EQ(settings.GetScreenName(), kept ? QStringLiteral("hanako") : QString());
        // Check and cleanup in one: remove succeeds only if the file was there, and the next case
        // cannot pass on a file written by this one.
        EXPECT_EQ(QFile::remove(path), saved);
    }
}

TEST(ServerChangeTest, AnAccountSignedInReplacesTheStoredOneOnAnyServer)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const CAppConfig bluesky
        = Config("https://pds.example.com", "", "", "", CAppConfig::KindBluesky);
    const CAccount signedIn { QStringLiteral("alice.example.com"), QStringLiteral("access"),
                              QStringLiteral("refresh") };
    // The second starting point is the very configuration being set. Without an account argument
    // an unchanged server keeps the old account; with one, the old account is replaced all the
    // same.
    for (const CAppConfig &previous : { Config("https://example.social/api", "", "key", "s"),
                                        bluesky }) {
        SCOPED_TRACE(previous.GetApiBase());
        CAppConfigStore configs(previous);
        CSettings &settings = CSettings::GetInstance();
        settings.SetOAuthToken(QStringLiteral("token"));
        settings.SetOAuthTokenSecret(QStringLiteral("token-secret"));
        settings.SetScreenName(QStringLiteral("hanako"));

        const ServerChange change
            = ChangeServer(configs, bluesky, dir.filePath(QStringLiteral("corvane.conf")), signedIn);

        // The checks below hold for both results: even with AccountNotStored the new account is
        // the one in the settings in memory.
        EXPECT_TRUE(change == ServerChange::AccountCleared
                    || change == ServerChange::AccountNotStored);
        EXPECT_EQ(configs.Get()->GetKind(), CAppConfig::KindBluesky);
        EXPECT_EQ(settings.GetOAuthToken(), QStringLiteral("access"));
        EXPECT_EQ(settings.GetOAuthTokenSecret(), QStringLiteral("refresh"));
        EXPECT_EQ(settings.GetScreenName(), QStringLiteral("alice.example.com"));
    }
}

} // namespace
