#include "integration/ApiSim.h"

#include <QUrlQuery>

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>
#include <oauth.h>

namespace {

// Signs the way the client does: liboauth, HMAC-SHA1, everything in the query string.
QString SignedUrl(const ApiSim &sim, const QString &url, const QString &token = QString(),
                  const QString &tokenSecret = QString())
{
    const QByteArray urlBytes = url.toUtf8();
    const QByteArray key = sim.ConsumerKey().toUtf8();
    const QByteArray secret = sim.ConsumerSecret().toUtf8();
    const QByteArray tokenBytes = token.toUtf8();
    const QByteArray tokenSecretBytes = tokenSecret.toUtf8();
    char *signedUrl = oauth_sign_url2(urlBytes.constData(), nullptr, OA_HMAC, "GET",
                                      key.constData(), secret.constData(),
                                      token.isNull() ? nullptr : tokenBytes.constData(),
                                      tokenSecret.isNull() ? nullptr : tokenSecretBytes.constData());
    const QString result = QString::fromLatin1(signedUrl);
    free(signedUrl);
    return result;
}

QUrlQuery FormAnswer(const QByteArray &body)
{
    return QUrlQuery(QString::fromLatin1(body));
}

} // namespace

TEST(ApiSimTest, AddedStatusComesFirstInTheSignedHomeTimelineAndTheLogSaysVerified)
{
    ApiSim sim;
    ASSERT_TRUE(sim.IsRunning()) << sim.Output().toStdString();
    const QString id = sim.AddStatus("home", QString::fromUtf8("a<b テスト"), "kenji_t");
    ASSERT_FALSE(id.isEmpty());

    QByteArray body;
    const QString url = SignedUrl(sim, sim.Url("/1/statuses/home_timeline.xml"),
                                  sim.AccessToken(), sim.AccessTokenSecret());
    ASSERT_EQ(200, ApiSim::HttpGet(url, &body)) << body.toStdString();
    const qsizetype firstStatus = body.indexOf("<status>");
    ASSERT_GE(firstStatus, 0);
    EXPECT_EQ(body.indexOf("<id>" + id.toLatin1() + "</id>"), body.indexOf("<id>", firstStatus));
    EXPECT_TRUE(body.contains(QString::fromUtf8("<text>a&amp;lt;b テスト</text>").toUtf8()));

    const QJsonArray requests = sim.Requests("/1/statuses/*");
    ASSERT_EQ(1, requests.size());
    EXPECT_TRUE(requests[0].toObject().value("verified").toBool());

    // The same URL again reuses its nonce and is refused.
    ASSERT_EQ(401, ApiSim::HttpGet(url, &body));
    EXPECT_TRUE(body.contains("<hash>"));
}

TEST(ApiSimTest, PinFlowWithLiboauthGivesAnAccessTokenOnce)
{
    ApiSim sim;
    ASSERT_TRUE(sim.IsRunning()) << sim.Output().toStdString();
    QByteArray body;
    ASSERT_EQ(200, ApiSim::HttpGet(SignedUrl(sim, sim.Url("/oauth/request_token")), &body));
    const QUrlQuery request = FormAnswer(body);
    const QString token = request.queryItemValue("oauth_token");
    const QString pin = sim.Pin(token);
    ASSERT_EQ(7, pin.size());
    EXPECT_TRUE(sim.Output().contains(pin));

    const QString url = sim.Url("/oauth/access_token?oauth_verifier=") + pin;
    const QString tokenSecret = request.queryItemValue("oauth_token_secret");
    ASSERT_EQ(200, ApiSim::HttpGet(SignedUrl(sim, url, token, tokenSecret), &body))
        << body.toStdString();
    const QUrlQuery access = FormAnswer(body);
    EXPECT_EQ(sim.ScreenName(), access.queryItemValue("screen_name"));
    EXPECT_FALSE(access.queryItemValue("oauth_token_secret").isEmpty());

    EXPECT_EQ(401, ApiSim::HttpGet(SignedUrl(sim, url, token, tokenSecret), &body));
    EXPECT_FALSE(body.contains('='));
}

TEST(ApiSimTest, StatusFaultReplacesTheAnswerUntilCleared)
{
    ApiSim sim;
    ASSERT_TRUE(sim.IsRunning()) << sim.Output().toStdString();
    ASSERT_GT(sim.SetFault("/1/statuses/mentions.xml", "status",
                           QJsonObject{{"status", 503}, {"body", "busy"}}),
              0);
    QByteArray body;
    const QString path = "/1/statuses/mentions.xml";
    EXPECT_EQ(503, ApiSim::HttpGet(SignedUrl(sim, sim.Url(path), sim.AccessToken(),
                                             sim.AccessTokenSecret()),
                                   &body));
    EXPECT_EQ("busy", body);
    ASSERT_TRUE(sim.ClearFaults());
    EXPECT_EQ(200, ApiSim::HttpGet(SignedUrl(sim, sim.Url(path), sim.AccessToken(),
                                             sim.AccessTokenSecret()),
                                   &body));
    EXPECT_TRUE(body.contains("<statuses type=\"array\">"));
}
