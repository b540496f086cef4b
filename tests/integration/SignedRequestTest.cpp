// SPDX-License-Identifier: MIT
#include "integration/ApiSim.h"
#include "service/HttpClient.h"
#include "service/twitter/Endpoints.h"
#include "service/twitter/OAuth.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::string Bytes(const QString &text) { return text.toStdString(); }

class SignedRequestTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_sim.IsRunning()) << Bytes(m_sim.Output());
        m_strBase = Bytes(m_sim.ApiBase());
        m_strRestBase = Bytes(m_sim.RestBase());
    }

    QString Sign(const std::string &url, const std::vector<std::string> &params, const char *token,
        const char *tokenSecret)
    {
        return MakeSignedUrl(Bytes(m_sim.ConsumerKey()), Bytes(m_sim.ConsumerSecret()), url, params,
            token, tokenSecret);
    }

    QString SignWithAccessToken(const std::string &url, const std::vector<std::string> &params)
    {
        const std::string token = Bytes(m_sim.AccessToken());
        const std::string secret = Bytes(m_sim.AccessTokenSecret());
        return Sign(url, params, token.c_str(), secret.c_str());
    }

    // The simulator's log entry of the one request made to path.
    QJsonObject OnlyRequest(const QString &path)
    {
        const QJsonArray requests = m_sim.Requests(path);
        EXPECT_EQ(requests.size(), 1);
        return requests.isEmpty() ? QJsonObject() : requests.last().toObject();
    }

    ApiSim m_sim;
    std::string m_strBase;
    std::string m_strRestBase;
};

TEST_F(SignedRequestTest, RequestTokenWithoutTokenPairIsAccepted)
{
    std::string body;
    ASSERT_TRUE(FetchUrl(Sign(Endpoints::RequestToken(m_strBase), {}, nullptr, nullptr), body));
    const QUrlQuery answer(QString::fromStdString(body));
    EXPECT_FALSE(answer.queryItemValue("oauth_token").isEmpty()) << body;
    EXPECT_FALSE(answer.queryItemValue("oauth_token_secret").isEmpty()) << body;
    EXPECT_TRUE(OnlyRequest("/oauth/request_token").value("verified").toBool());
}

TEST_F(SignedRequestTest, PinExchangeSignedWithRequestTokenIsAccepted)
{
    std::string body;
    ASSERT_TRUE(FetchUrl(Sign(Endpoints::RequestToken(m_strBase), {}, nullptr, nullptr), body));
    const QUrlQuery requestAnswer(QString::fromStdString(body));
    const std::string token = Bytes(requestAnswer.queryItemValue("oauth_token"));
    const std::string secret = Bytes(requestAnswer.queryItemValue("oauth_token_secret"));
    const std::string pin = Bytes(m_sim.Pin(QString::fromStdString(token)));
    ASSERT_FALSE(pin.empty());

    ASSERT_TRUE(FetchUrl(Sign(Endpoints::AccessToken(m_strBase), { "oauth_verifier=" + pin },
                             token.c_str(), secret.c_str()),
        body));
    const QUrlQuery answer(QString::fromStdString(body));
    EXPECT_EQ(answer.queryItemValue("screen_name"), m_sim.ScreenName()) << body;
    EXPECT_FALSE(answer.queryItemValue("oauth_token_secret").isEmpty()) << body;
}

TEST_F(SignedRequestTest, TimelineWithSinceIdReturnsOnlyNewerStatuses)
{
    const QString older = m_sim.AddStatus("home", QStringLiteral("older"));
    const QString newer = m_sim.AddStatus("home", QStringLiteral("newer"));
    ASSERT_FALSE(older.isEmpty());
    ASSERT_FALSE(newer.isEmpty());

    std::string body;
    ASSERT_TRUE(FetchUrl(
        SignWithAccessToken(Endpoints::HomeTimeline(m_strRestBase), { "since_id=" + Bytes(older) }),
        body));
    EXPECT_NE(body.find("<id>" + Bytes(newer) + "</id>"), std::string::npos) << body;
    EXPECT_EQ(body.find("<id>" + Bytes(older) + "</id>"), std::string::npos) << body;
    const QJsonObject request = OnlyRequest("/1/statuses/home_timeline.xml");
    EXPECT_TRUE(request.value("verified").toBool()) << Bytes(request.value("error").toString());
}

TEST_F(SignedRequestTest, ValueNeedingEscapesArrivesIntactAndVerified)
{
    const std::string value = "a b&c=d+e%f 日本語~";
    std::string body;
    ASSERT_TRUE(
        FetchUrl(SignWithAccessToken(Endpoints::Mentions(m_strRestBase), { "q=" + value }), body));
    const QJsonObject request = OnlyRequest("/1/statuses/mentions.xml");
    EXPECT_TRUE(request.value("verified").toBool()) << Bytes(request.value("error").toString());
    EXPECT_EQ(Bytes(request.value("query").toObject().value("q").toString()), value);
}

TEST_F(SignedRequestTest, ListEndpointsAreAccepted)
{
    const std::string screenName = Bytes(m_sim.ScreenName());
    std::string body;
    ASSERT_TRUE(FetchUrl(SignWithAccessToken(Endpoints::Lists(m_strRestBase, screenName), {}), body));
    EXPECT_NE(body.find("<lists_list>"), std::string::npos) << body;
    ASSERT_TRUE(FetchUrl(
        SignWithAccessToken(Endpoints::ListStatuses(m_strRestBase, screenName, "40100001"), {}), body));
    EXPECT_NE(body.find("<statuses"), std::string::npos) << body;
    for (const QJsonValue request : m_sim.Requests("/1/*"))
        EXPECT_TRUE(request.toObject().value("verified").toBool());
}

// Each URL is signed afresh and only its changed form is sent, so a refusal can only come from
// the change (the simulator also refuses a nonce it has seen).
TEST_F(SignedRequestTest, ChangedByteIsRefused)
{
    const struct
    {
        const char *m_pName;
        // Ending in '=': the last byte of that value changes, else the last byte of the text.
        const char *m_pMarker;
    } cases[] = {
        { "since_id value", "since_id=" },
        { "parameter name", "since_id" },
        { "timestamp", "oauth_timestamp=" },
        { "nonce", "oauth_nonce=" },
        { "signature", "oauth_signature=" },
        { "token", "oauth_token=" },
        { "consumer key", "oauth_consumer_key=" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.m_pName);
        ASSERT_TRUE(m_sim.ClearLog());
        std::string url
            = Bytes(SignWithAccessToken(Endpoints::HomeTimeline(m_strRestBase), { "since_id=1234" }));
        const std::string marker = c.m_pMarker;
        const std::size_t at = url.find(marker);
        ASSERT_NE(at, std::string::npos) << url;
        std::size_t changed = at + marker.size() - 1;
        if (marker.back() == '=')
            changed = std::min(url.find('&', at), url.size()) - 1;
        url[changed] = url[changed] == '1' ? '2' : '1';

        std::string body;
        // The status is not looked at: the error document is the body.
        EXPECT_TRUE(FetchUrl(QString::fromStdString(url), body));
        EXPECT_NE(body.find("<error>"), std::string::npos) << body;
        const QJsonArray requests = m_sim.Requests();
        ASSERT_EQ(requests.size(), 1);
        EXPECT_FALSE(requests[0].toObject().value("verified").toBool(true));
        EXPECT_EQ(requests[0].toObject().value("status").toInt(), 401);
    }
}

} // namespace
