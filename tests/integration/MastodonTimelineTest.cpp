// SPDX-License-Identifier: MIT
#include "display/SpriteBuilder.h"
#include "display/Tweets.h"
#include "integration/ApiSim.h"
#include "integration/PollerAccess.h"
#include "integration/SimConfig.h"
#include "QtPrinters.h"
#include "service/HttpClient.h"
#include "service/Icons.h"
#include "service/Services.h"
#include "service/StatusPopThread.h"
#include "settings/AppConfigStore.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <mutex>

namespace {

// Runs rounds of the poller against a simulated Mastodon server and checks what reaches the screen
// queue and what was asked. A test adds statuses, calls Poll, then drains the queue, so the next
// drain holds only what a later round brought. The queue and the settings are shared by the whole
// program, so the fixture empties the one and sets the other before each test. The last test asks
// the service for its lists without a poller.
const QString ListId = QStringLiteral("40100001");

// The poller against a server that speaks the Mastodon API.
class MastodonTimelineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_sim.IsRunning()) << m_sim.Output().toStdString();
        ConfigureFor(m_sim);
        ASSERT_TRUE(m_sim.ClearStatuses());
        ASSERT_TRUE(m_sim.ClearLog());
        CTweets::GetInstance().Clear();
        CSettings &settings = CSettings::GetInstance();
        // The guard lives to the end of SetUp, so the sign-in happens under the lock as well.
        std::lock_guard guard(settings);
        // Turns on home, mentions and one list, which is why a full round makes three requests.
        settings.SetTimelines({ true, true, QStringList { ListId } });
        SignInToDemoAccount(m_sim);
    }

    void TearDown() override { CTweets::GetInstance().Clear(); }

    // Returns the new status's id, or an empty string unless the server reports exactly one.
    // Callers check for that, so a status that was not added fails the test at once and not later
    // as a missing line.
    QString Add(const QString &timeline, const QJsonObject &status)
    {
        const QStringList ids = m_sim.AddStatuses(timeline, QJsonArray { status });
        return ids.size() == 1 ? ids.first() : QString();
    }

    // Each queued line as "name: text".
    static QStringList DrainLines()
    {
        QStringList lines;
        // Pop gives a null pointer when nothing is left, which ends the loop. Draining takes the
        // lines out of the queue.
        while (std::unique_ptr<CTweet> tweet = CTweets::GetInstance().Pop(true))
            lines << tweet->m_strName + QStringLiteral(": ") + tweet->m_strText;
        return lines;
    }

    // Makes the poller build a Mastodon service for whatever configuration and account it passes
    // in.
    static CStatusPopThread::MakeService MastodonService()
    {
        return [](const CAppConfig &config, const CAccount &account) {
            return Services::MakeKind("mastodon", config, account);
        };
    }

    ApiSim m_sim { ApiSim::Flavour::Mastodon };
    const std::shared_ptr<CIcons> m_pIcons = std::make_shared<CIcons>(CSpriteBuilder::IconWidth);
};

// Follows two rounds. The first has no point to start from and shows six statuses from three
// timelines; the second asks from the point each timeline reached and shows only the one added
// since.
TEST_F(MastodonTimelineTest, HomeMentionsAndAListEachStatusOnceSinceItsPoint)
{
    const QString listTimeline = QStringLiteral("list:") + ListId;
    ASSERT_FALSE(Add("home", { { "text", "plain & simple" }, { "user", "hanako_y" } }).isEmpty());
    // A boost has an id of its own besides that of the status it repeats. The line shows both
    // people, the author first and the booster after the arrow.
    const QString boost
        = Add("home", { { "text", "boosted words" }, { "user", "kenji_t" }, { "boosted_by", "aoi_h" } });
    ASSERT_FALSE(boost.isEmpty());
    // The warning text is shown in place of the content, so "the villain" must not appear in any
    // line.
    ASSERT_FALSE(Add("home", { { "text", "the villain" }, { "spoiler_text", "finale" },
                              { "user", "hanako_y" } })
                     .isEmpty());
    // With no text the image's description becomes the line. The video has no description and adds
    // nothing to it.
    ASSERT_FALSE(Add("home", { { "content", "" }, { "user", "hanako_y" },
                              { "media", QJsonArray { QJsonObject { { "type", "image" },
                                                                    { "description", "a cat" } },
                                                      QJsonObject { { "type", "video" } } } } })
                     .isEmpty());
    ASSERT_FALSE(Add("mentions", { { "text", "@corvane_demo lunch?" }, { "user", "kenji_t" } })
                     .isEmpty());
    ASSERT_FALSE(Add(listTimeline, { { "text", "list one" }, { "user", "aoi_h" } }).isEmpty());

    CPoller poller(CAppConfigStore::GetInstance(), m_pIcons, MastodonService());
    poller.Poll();
    EXPECT_EQ(DrainLines(),
              QStringList({ u"hanako_y: plain & simple"_qs, u"kenji_t \u2190 aoi_h: boosted words"_qs,
                            u"hanako_y: 閲覧注意: finale"_qs, u"hanako_y: a cat"_qs,
                            u"kenji_t: @corvane_demo lunch?"_qs, u"aoi_h: list one"_qs }));
    // The pattern keeps the log to the API's paths.
    const QJsonArray first = m_sim.Requests(QStringLiteral("/api/*"));
    ASSERT_EQ(first.size(), 3);
    const QString paths[] = { u"/api/v1/timelines/home"_qs, u"/api/v1/notifications"_qs,
                              u"/api/v1/timelines/list/"_qs + ListId };
    // The requests are compared by position, so the order of home, mentions and list is checked
    // too.
    for (qsizetype i = 0; i < first.size(); ++i) {
        const QJsonObject request = first[i].toObject();
        EXPECT_EQ(request["path"].toString(), paths[i]);
        EXPECT_EQ(request["status"].toInt(), 200) << paths[i].toStdString();
        EXPECT_EQ(request["query"].toObject()["limit"].toString(), u"40"_qs);
        // Nothing has been seen yet, so there is no id to ask from.
        EXPECT_FALSE(request["query"].toObject().contains("since_id"));
        bool bearer = false;
        for (const QJsonValue &header : request["headers"].toArray()) {
            const QJsonArray pair = header.toArray();
            // The header's name may come in any case, but its value must match the token exactly.
            bearer = bearer
                || (pair[0].toString().compare(u"authorization"_qs, Qt::CaseInsensitive) == 0
                    && pair[1].toString() == u"Bearer "_qs + m_sim.AccessToken());
        }
        EXPECT_TRUE(bearer) << paths[i].toStdString();
    }
    // The notifications are narrowed to mentions on the server, so other kinds are not sent at
    // all.
    EXPECT_EQ(first[1].toObject()["query"].toObject()["types[]"].toString(), u"mention"_qs);

    // The next round asks from each timeline's point: the newest status's own id at home (the
    // boost's, not the boosted one's), and the notification's id for mentions.
    ASSERT_TRUE(m_sim.ClearLog());
    const QString newest = Add("home", { { "text", "later" }, { "user", "hanako_y" } });
    ASSERT_FALSE(newest.isEmpty());
    poller.Poll();
    EXPECT_EQ(DrainLines(), QStringList { u"hanako_y: later"_qs });
    const QJsonArray second = m_sim.Requests(QStringLiteral("/api/*"));
    ASSERT_EQ(second.size(), 3);
    for (const QJsonValue &request : second)
        EXPECT_FALSE(request.toObject()["query"].toObject()["since_id"].toString().isEmpty());
    // The point moves on to the newest status shown, ready for the round after this one.
    EXPECT_EQ(poller.HomeSinceId(), newest);
}

// Some servers ignore since_id and answer everything again, or answer everything for an id they
// do not know: each status is still shown once.
TEST_F(MastodonTimelineTest, ServersThatIgnoreSinceIdShowEachStatusOnce)
{
    for (const char *quirk : { "ignored", "unknown_ignored" }) {
        SCOPED_TRACE(quirk);
        // Both passes use one server, so the statuses of the first would otherwise show up again
        // in the second.
        ASSERT_TRUE(m_sim.ClearStatuses());
        CTweets::GetInstance().Clear();
        QJsonDocument answer;
        ASSERT_EQ(m_sim.Control("POST", QStringLiteral("/_sim/quirks"),
                                QJsonObject { { "since_id", quirk } }, &answer),
                  200);
        for (const char *text : { "one", "two" })
            ASSERT_FALSE(Add("home", { { "text", text }, { "user", "hanako_y" } }).isEmpty());
        // A new poller for each pass starts with no memory of the statuses shown before.
        CPoller poller(CAppConfigStore::GetInstance(), m_pIcons, MastodonService());
        poller.Poll();
        EXPECT_EQ(DrainTexts(), QStringList({ u"one"_qs, u"two"_qs }));
        // The server may repeat both statuses here, and the poller itself must recognise them as
        // shown.
        poller.Poll();
        EXPECT_EQ(DrainTexts(), QStringList());
        ASSERT_FALSE(Add("home", { { "text", "three" }, { "user", "hanako_y" } }).isEmpty());
        poller.Poll();
        EXPECT_EQ(DrainTexts(), QStringList { u"three"_qs });
    }
}

// A revoked token and a rate limit each end the round at the first answer that says so.
TEST_F(MastodonTimelineTest, RevokedTokenAndRateLimitEndTheRound)
{
    ASSERT_FALSE(Add("home", { { "text", "one" }, { "user", "hanako_y" } }).isEmpty());
    CPoller poller(CAppConfigStore::GetInstance(), m_pIcons, MastodonService());

    // With a limit of one, the first answer has none left and the next is refused.
    QJsonDocument answer;
    // One request is allowed in 300 seconds, so the first round uses up the limit and the second
    // finds it spent.
    ASSERT_EQ(m_sim.Control("POST", QStringLiteral("/_sim/rate_limit"),
                            QJsonObject { { "limit", 1 }, { "period", 300 } }, &answer),
              200);
    for (const char *round : { "none left", "too many" }) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(m_sim.ClearLog());
        // Taken before the round, so the time to wait until can be measured against it.
        const std::int64_t before = std::time(nullptr);
        const CStatusPopThread::CRoundEnd end = poller.Poll();
        EXPECT_FALSE(end.m_bUnauthorized);
        EXPECT_GT(end.m_nWaitUntil, before);
        // The period is 300 seconds, and one more allows for the clock moving on between the two
        // readings.
        EXPECT_LE(end.m_nWaitUntil, before + 301);
        const QJsonArray requests = m_sim.Requests(QStringLiteral("/api/*"));
        // The mentions and the list are on as well, so a single request shows that the round
        // stopped after home.
        ASSERT_EQ(requests.size(), 1);
        EXPECT_EQ(requests[0].toObject()["path"].toString(), u"/api/v1/timelines/home"_qs);
    }
    // What came with the last answer that had room is shown.
    EXPECT_EQ(DrainTexts(), QStringList { u"one"_qs });
    // Room is needed again: with the limit still spent, the round below would end for that reason
    // and not for the revoked token.
    ASSERT_EQ(m_sim.Control("POST", QStringLiteral("/_sim/rate_limit"),
                            QJsonObject { { "limit", 300 }, { "period", 300 } }, &answer),
              200);

    // The token is revoked on the server behind the poller's back. The settings still hold it, so
    // the next round sends it and gets the 401.
    CHttpRequest revoke(m_sim.BaseUrl() + QStringLiteral("/oauth/revoke"));
    revoke.m_strMethod = "POST";
    revoke.m_headers = { "Content-Type: application/json" };
    revoke.m_strBody = QJsonDocument(QJsonObject { { "client_id", m_sim.ConsumerKey() },
                                                   { "client_secret", m_sim.ConsumerSecret() },
                                                   { "token", m_sim.AccessToken() } })
                           .toJson()
                           .toStdString();
    ASSERT_EQ(SendRequest(revoke).m_nStatus, 200);
    ASSERT_TRUE(m_sim.ClearLog());
    const CStatusPopThread::CRoundEnd end = poller.Poll();
    EXPECT_TRUE(end.m_bUnauthorized);
    const QJsonArray requests = m_sim.Requests(QStringLiteral("/api/*"));
    // One refusal is enough: the token is the same for the other timelines, so they are not asked.
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].toObject()["status"].toInt(), 401);
}

TEST_F(MastodonTimelineTest, ListsOfTheAccount)
{
    // The third field is the token's secret. It stays empty, as the requests carry only a bearer
    // token.
    CAccount account { m_sim.ScreenName(), m_sim.AccessToken(), QString() };
    const std::unique_ptr<CService> service
        = Services::MakeKind("mastodon", *CAppConfigStore::GetInstance().Get(), account);
    const std::atomic<bool> stop { false };
    const std::optional<CListItems> lists = service->FetchLists(stop);
    // An empty optional would mean that the lists could not be fetched, which is different from an
    // account that has none.
    ASSERT_TRUE(lists.has_value());
    ASSERT_EQ(lists->size(), 3);
    EXPECT_EQ(lists->at(0).m_strId, ListId);
    EXPECT_EQ(lists->at(0).m_strName, u"友達"_qs);
}

} // namespace
