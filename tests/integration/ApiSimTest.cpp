// SPDX-License-Identifier: MIT
#include "integration/ApiSim.h"
#include "service/twitter/XmlParser.h"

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
    // The byte arrays are named because liboauth gets bare pointers into them, which must stay
    // valid during the call.
    const QByteArray urlBytes = url.toUtf8();
    const QByteArray key = sim.ConsumerKey().toUtf8();
    const QByteArray secret = sim.ConsumerSecret().toUtf8();
    const QByteArray tokenBytes = token.toUtf8();
    const QByteArray tokenSecretBytes = tokenSecret.toUtf8();
    // With no place given for POST arguments, liboauth returns the whole URL with the OAuth
    // parameters and signature in its query. Each call makes a new nonce, so signing one URL twice
    // gives two different requests.
    char *signedUrl = oauth_sign_url2(urlBytes.constData(), nullptr, OA_HMAC, "GET",
                                      key.constData(), secret.constData(),
                                      token.isNull() ? nullptr : tokenBytes.constData(),
                                      tokenSecret.isNull() ? nullptr : tokenSecretBytes.constData());
    const QString result = QString::fromLatin1(signedUrl);
    // liboauth allocates the string with malloc, so it takes free and not delete.
    free(signedUrl);
    return result;
}

// The token answers are form-encoded, "name=value&name=value", which is the syntax of a URL query.
QUrlQuery FormAnswer(const QByteArray &body)
{
    return QUrlQuery(QString::fromLatin1(body));
}

} // namespace

// Checks the whole way of one status: added by a control call, fetched with a signed request, and
// found in the log as verified.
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
    // Compares positions: the new id must be the very first id after the first status tag. An id
    // missing from the document gives -1 and fails.
    EXPECT_EQ(body.indexOf("<id>" + id.toLatin1() + "</id>"), body.indexOf("<id>", firstStatus));
    // The text is escaped twice, first by the service and then for XML: "<" becomes "&lt;" and
    // then "&amp;lt;".
    EXPECT_TRUE(body.contains(QString::fromUtf8("<text>a&amp;lt;b テスト</text>").toUtf8()));

    // Read before the second fetch below, which is why exactly one request is expected.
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
    // No token exists yet, so only the consumer pair signs.
    ASSERT_EQ(200, ApiSim::HttpGet(SignedUrl(sim, sim.Url("/oauth/request_token")), &body));
    const QUrlQuery request = FormAnswer(body);
    const QString token = request.queryItemValue("oauth_token");
    // The control call stands in for the user, who would read the PIN and type it in.
    const QString pin = sim.Pin(token);
    ASSERT_EQ(7, pin.size());
    EXPECT_TRUE(sim.Output().contains(pin));

    // The verifier is part of the URL before it is signed, so the signature covers it.
    const QString url = sim.Url("/oauth/access_token?oauth_verifier=") + pin;
    // The temporary secret from the first step signs the exchange; the answer then brings a
    // different pair for later requests.
    const QString tokenSecret = request.queryItemValue("oauth_token_secret");
    ASSERT_EQ(200, ApiSim::HttpGet(SignedUrl(sim, url, token, tokenSecret), &body))
        << body.toStdString();
    const QUrlQuery access = FormAnswer(body);
    EXPECT_EQ(sim.ScreenName(), access.queryItemValue("screen_name"));
    EXPECT_FALSE(access.queryItemValue("oauth_token_secret").isEmpty());

    // Signed afresh, so the nonce is new and the refusal comes from the request token having been
    // used up.
    EXPECT_EQ(401, ApiSim::HttpGet(SignedUrl(sim, url, token, tokenSecret), &body));
    // No "=" means no name and value pair, hence no token in the refusal.
    EXPECT_FALSE(body.contains('='));
}

TEST(ApiSimTest, StatusFaultReplacesTheAnswerUntilCleared)
{
    ApiSim sim;
    ASSERT_TRUE(sim.IsRunning()) << sim.Output().toStdString();
    // SetFault returns -1 when refused, so a positive id proves that the fault is in place.
    ASSERT_GT(sim.SetFault("/1/statuses/mentions.xml", "status",
                           QJsonObject{{"status", 503}, {"body", "busy"}}),
              0);
    QByteArray body;
    const QString path = "/1/statuses/mentions.xml";
    // The URL is signed anew for each fetch, because a repeated nonce would give 401 and hide what
    // is tested.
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

// Runs the simulator's answers through the program's own parser, so that both agree on element
// names and on the layers of escaping.
TEST(ApiSimTest, EveryDocumentReadsCompletelyWithTheClientsReader)
{
    ApiSim sim;
    ASSERT_TRUE(sim.IsRunning()) << sim.Output().toStdString();
    // Puts a status with markup characters at the head of the list, where the check on escaping
    // below looks for it. The list is named "friends" here and by its number in the path.
    sim.AddStatus("list:friends", QString::fromUtf8("x<y & \"z\""), "hanako_y");
    const QString timelines[] = {"/1/statuses/home_timeline.xml?count=200",
                                 "/1/statuses/mentions.xml",
                                 "/1/" + sim.ScreenName() + "/lists/40100001/statuses.xml"};
    for (const QString &path : timelines) {
        SCOPED_TRACE(path.toStdString());
        QByteArray body;
        ASSERT_EQ(200, ApiSim::HttpGet(SignedUrl(sim, sim.Url(path), sim.AccessToken(),
                                                 sim.AccessTokenSecret()),
                                       &body));
        CXmlParser root;
        ASSERT_TRUE(root.Load(QString::fromUtf8(body)))
            << CXmlParser::m_strLastError.toStdString();
        const CXmlParser *statuses = root.FindChild("statuses");
        ASSERT_NE(nullptr, statuses);
        // Without this an empty timeline would pass, since the loop below would check nothing.
        ASSERT_GT(statuses->m_children.GetCount(), 0u);
        for (const auto &status : statuses->m_children) {
            EXPECT_EQ("status", status->GetName());
            EXPECT_FALSE(status->GetChildText("id").isEmpty());
            const CXmlParser *user = status->FindChild("user");
            ASSERT_NE(nullptr, user);
            EXPECT_FALSE(user->GetChildText("id").isEmpty());
            EXPECT_FALSE(user->GetChildText("screen_name").isEmpty());
            // Icons must come from the simulator as well, so that fetching them needs no outside
            // host.
            EXPECT_TRUE(user->GetChildText("profile_image_url").startsWith(sim.BaseUrl()));
        }
        // Escaped twice: the reader's decoding leaves one layer for the tweet text decoder.
        if (path.contains("/lists/")) {
            // The document holds "x&amp;lt;y &amp;amp; "; the parser takes off one layer and
            // leaves "x&lt;y &amp; ".
            EXPECT_TRUE(statuses->m_children.GetHead()->GetChildText("text").startsWith(
                "x&lt;y &amp; "));
        }
    }

    QByteArray body;
    const QString lists = "/1/" + sim.ScreenName() + "/lists.xml";
    ASSERT_EQ(200, ApiSim::HttpGet(SignedUrl(sim, sim.Url(lists), sim.AccessToken(),
                                             sim.AccessTokenSecret()),
                                   &body));
    CXmlParser root;
    ASSERT_TRUE(root.Load(QString::fromUtf8(body)));
    // The lists sit two levels deep, lists_list and then lists, unlike the statuses, which lie
    // directly under their root element.
    const CXmlParser *outer = root.FindChild("lists_list");
    ASSERT_NE(nullptr, outer);
    const CXmlParser *inner = outer->FindChild("lists");
    ASSERT_NE(nullptr, inner);
    QStringList names;
    for (const auto &list : inner->m_children) {
        EXPECT_EQ("list", list->GetName());
        EXPECT_FALSE(list->GetChildText("id").isEmpty());
        names << list->GetChildText("name");
    }
    // Order counts as well as content. The bare "&" shows that one decoding is enough for list
    // names, while tweet texts keep a second layer.
    EXPECT_EQ(QStringList({QString::fromUtf8("友達"), "Tech", QString::fromUtf8("News & 天気")}),
              names);
}
