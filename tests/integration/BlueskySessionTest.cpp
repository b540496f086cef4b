// SPDX-License-Identifier: MIT
#include "account/Authorization.h"
#include "integration/ApiSim.h"
#include "platform/Utf8.h"
#include "service/Services.h"
#include "service/bluesky/Session.h"
#include "settings/AppConfig.h"
#include "settings/AppConfigStore.h"
#include "settings/Settings.h"

#include <gtest/gtest.h>

namespace {

// The account's session against the simulator: an expired access token renewed once and the
// query asked again, a renewal refused, the session ended.
class BlueskySessionTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_sim.IsRunning()) << m_sim.Output().toStdString(); }

    // Sets how many seconds the simulator's new access tokens live. A failed ASSERT here leaves
    // only this function; the calling test goes on.
    void SetLifetime(int seconds)
    {
        ASSERT_EQ(m_sim.Control("POST", QStringLiteral("/_sim/session_lifetime"),
                      { { "seconds", seconds } }, nullptr),
            200);
    }
    // A session of the demo account whose access token has already expired.
    CAccount ExpiredAccount()
    {
        // With 0 seconds the access token is expired as soon as it is issued, so no test has to
        // wait.
        SetLifetime(0);
        const QJsonObject session = m_sim.OpenSession();
        // Back to two hours before anything is renewed; otherwise the renewed token would be
        // expired at once as well.
        SetLifetime(7200);
        // The account has fields for a token and its secret; a Bluesky session keeps the access
        // token in the first and the refresh token in the second.
        return { session.value("handle").toString(), session.value("accessJwt").toString(),
            session.value("refreshJwt").toString() };
    }
    // Each call makes an independent session from the account given; a renewal in one does not
    // reach the account the caller holds.
    CSession Session(const CAccount &account) const
    {
        return CSession(m_sim.ApiBase().toStdString(), account);
    }
    // The query that the tests use to make a session notice its state. One post is enough, as only
    // success or failure matters.
    CXrpcAnswer Timeline(CSession &session) const
    {
        return session.Query(m_stop, "app.bsky.feed.getTimeline", { { "limit", "1" } });
    }
    // What the PDS says to a renewal with refreshToken.
    CXrpcAnswer Refresh(const QString &refreshToken) const
    {
        // Sent directly, past CSession, to learn what the server thinks of a refresh token without
        // the session's own handling in between.
        return ReadXrpcAnswer(SendRequest(XrpcProcedure(m_sim.ApiBase().toStdString(),
            "com.atproto.server.refreshSession", QJsonObject(), WideToUtf8(refreshToken))));
    }

    ApiSim m_sim { ApiSim::Flavour::Bluesky };
    // Never set: no test here cancels a request.
    const std::atomic<bool> m_stop { false };
};

// The central case: the caller asks once and gets an answer, while the session renews itself and
// repeats the query unseen.
TEST_F(BlueskySessionTest, AnExpiredAccessTokenIsRenewedOnceAndTheQueryAskedAgain)
{
    const CAccount expired = ExpiredAccount();
    ASSERT_FALSE(expired.m_strToken.isEmpty());
    CSession session = Session(expired);
    // The counts below must not include requests made while preparing the account.
    m_sim.ClearLog();

    const CXrpcAnswer answer = Timeline(session);
    EXPECT_TRUE(answer.IsOk()) << answer.Describe().toStdString();
    EXPECT_TRUE(answer.m_body.value("feed").isArray());
    EXPECT_TRUE(session.IsRenewed());
    EXPECT_FALSE(session.IsRefused());
    const CAccount renewed = session.Account();
    EXPECT_EQ(renewed.m_strName, expired.m_strName);
    EXPECT_NE(renewed.m_strToken, expired.m_strToken);
    EXPECT_NE(renewed.m_strTokenSecret, expired.m_strTokenSecret);
    EXPECT_EQ(m_sim.Requests(QStringLiteral("/xrpc/com.atproto.server.refreshSession")).size(), 1);
    // One query refused for the expired token and one repeated with the new token.
    EXPECT_EQ(m_sim.Requests(QStringLiteral("/xrpc/app.bsky.feed.getTimeline")).size(), 2);

    // The new pair goes on without another renewal; the old refresh token is dead.
    EXPECT_TRUE(Timeline(session).IsOk());
    // Still 1 after a further query: the session uses the renewed pair, not the one it was made
    // with.
    EXPECT_EQ(m_sim.Requests(QStringLiteral("/xrpc/com.atproto.server.refreshSession")).size(), 1);
    // Refresh tokens work once. The renewal used this one up, so a session that lost the new pair
    // could not recover with it.
    const CXrpcAnswer old = Refresh(expired.m_strTokenSecret);
    EXPECT_EQ(old.m_nStatus, 400);
    EXPECT_EQ(old.m_strError, QStringLiteral("ExpiredToken"));
    // Last on purpose, since it uses up the refresh token of the renewed pair.
    EXPECT_TRUE(Refresh(renewed.m_strTokenSecret).IsOk());
}

TEST_F(BlueskySessionTest, AnExpiredTokenAnsweredWith401IsRenewedToo)
{
    // This session is valid; the expiry is feigned by the fault.
    const QJsonObject session = m_sim.OpenSession();
    const CAccount account { session.value("handle").toString(),
        session.value("accessJwt").toString(), session.value("refreshJwt").toString() };
    // The count of 1 limits the fault to the first query. The repeated one reaches the real
    // handler, which lets the test end in success.
    ASSERT_GE(
        m_sim.SetFault(QStringLiteral("/xrpc/app.bsky.feed.getTimeline"), QStringLiteral("status"),
            { { "status", 401 },
                { "body", "{\"error\":\"ExpiredToken\",\"message\":\"Token has expired\"}" },
                { "content_type", "application/json" }, { "count", 1 } }),
        0);
    CSession renewing = Session(account);
    EXPECT_TRUE(Timeline(renewing).IsOk());
    EXPECT_TRUE(renewing.IsRenewed());
    EXPECT_FALSE(renewing.IsRefused());
}

// Separates a server in trouble from a refusal: after a 502 the session must remain usable,
// because ending it would force the user to sign in again for a passing fault.
TEST_F(BlueskySessionTest, ARenewalThatFailsWithoutARefusalIsTriedAgainLater)
{
    const QJsonObject opened = m_sim.OpenSession();
    const CAccount account { opened.value("handle").toString(),
        opened.value("accessJwt").toString(), opened.value("refreshJwt").toString() };
    const auto fault = [&](const char *path, const QJsonObject &parameters) {
        ASSERT_GE(
            m_sim.SetFault(QString::fromLatin1(path), QStringLiteral("status"), parameters), 0);
    };
    // An expiry answered with 401, then a renewal the PDS fails on its side.
    fault("/xrpc/app.bsky.feed.getTimeline",
        { { "status", 401 },
            { "body", "{\"error\":\"ExpiredToken\",\"message\":\"Token has expired\"}" },
            { "content_type", "application/json" }, { "count", 1 } });
    // The renewal also fails just once.
    fault("/xrpc/com.atproto.server.refreshSession",
        { { "status", 502 }, { "body", "Bad Gateway" }, { "count", 1 } });
    CSession session = Session(account);
    // This call uses up both faults: the query is told of an expiry, and the renewal that follows
    // gets the 502.
    EXPECT_FALSE(Timeline(session).IsOk());
    EXPECT_FALSE(session.IsRefused());
    EXPECT_FALSE(session.IsRenewed());
    // No fault is left and the original access token is in truth still valid, so the same session
    // object succeeds.
    EXPECT_TRUE(Timeline(session).IsOk());
    EXPECT_FALSE(session.IsRefused());
}

// Three accounts that cannot be helped by renewing. The session must report itself refused and
// must not claim a renewal.
TEST_F(BlueskySessionTest, ARefusedRenewalOrTokenEndsTheSession)
{
    const struct
    {
        const char *name;
        // The account the session is made with.
        std::function<CAccount()> account;
    } cases[] = {
        { "a refresh token already used",
            [&] {
                // Spends the refresh token outside the session, so the session's own attempt comes
                // second and is turned down.
                const CAccount expired = ExpiredAccount();
                EXPECT_TRUE(Refresh(expired.m_strTokenSecret).IsOk());
                return expired;
            } },
        { "a refresh token of a deleted session",
            [&] {
                const CAccount expired = ExpiredAccount();
                // Ends the session on the server through a separate CSession; the account returned
                // still carries its tokens.
                EXPECT_TRUE(Session(expired).Delete(m_stop));
                return expired;
            } },
        { "a forged access token",
            [&] {
                CAccount account = ExpiredAccount();
                // Replaces only the access token. The refresh token stays good, yet no renewal is
                // expected, since only an expiry leads to one.
                account.m_strToken = QStringLiteral("eyJmb3JnZWQiOnRydWV9.e30.c2ln");
                return account;
            } },
    };
    for (const auto &c : cases) {
        // The account is made here, in the loop, and not with the table: each maker changes the
        // simulator's state and lifetime setting.
        CSession session = Session(c.account());
        const CXrpcAnswer answer = Timeline(session);
        EXPECT_FALSE(answer.IsOk()) << c.name;
        EXPECT_TRUE(session.IsRefused()) << c.name;
        EXPECT_FALSE(session.IsRenewed()) << c.name;
    }
}

// Forgetting has two sides, both checked: the tokens leave the settings, and the session ends on
// the server, so a copied refresh token is of no use.
TEST_F(BlueskySessionTest, ForgettingTheAccountDeletesItsSession)
{
    const QJsonObject opened = m_sim.OpenSession();
    const CAccount account { opened.value("handle").toString(),
        opened.value("accessJwt").toString(), opened.value("refreshJwt").toString() };
    CAppConfig config;
    ASSERT_TRUE(config.Assign(m_sim.ApiBase().toStdString(), {}, {}, {}, CAppConfig::KindBluesky));
    CAppConfigStore configs(config);
    CSettings &settings = CSettings::GetInstance();
    settings.SetScreenName(account.m_strName);
    settings.SetOAuthToken(account.m_strToken);
    settings.SetOAuthTokenSecret(account.m_strTokenSecret);
    // Leaves only the requests that forgetting causes in the log.
    m_sim.ClearLog();

    // As the control window's button forgets it.
    QStringList messages;
    // Each step runs at once on this thread with a stop flag that stays false, in place of the
    // wait dialog.
    CAuthorization(configs).Forget([&messages](const QString &text) { messages << text; },
        [](const CAuthorization::Step &step) {
            const std::atomic<bool> stop { false };
            step(stop);
            return true;
        });
    EXPECT_EQ(messages, QStringList());
    EXPECT_TRUE(settings.GetOAuthToken().isEmpty());
    EXPECT_TRUE(settings.GetOAuthTokenSecret().isEmpty());
    const QJsonArray deleted
        = m_sim.Requests(QStringLiteral("/xrpc/com.atproto.server.deleteSession"));
    // An ASSERT, as the next line reads the first entry.
    ASSERT_EQ(deleted.size(), 1);
    EXPECT_EQ(deleted[0].toObject().value("status").toInt(), 200);
    // Asks the server itself: the old refresh token must be turned down after the deletion,
    // whatever the local settings say.
    const CXrpcAnswer refreshed = Refresh(account.m_strTokenSecret);
    EXPECT_EQ(refreshed.m_strError, QStringLiteral("ExpiredToken"));
    // A session already gone is gone: forgetting it again does not fail.
    EXPECT_TRUE(Services::Make(config, account)->ForgetAccount(m_stop));
}

} // namespace
