// SPDX-License-Identifier: MIT
#include "QtPrinters.h"
#include "display/SpriteBuilder.h"
#include "display/Tweets.h"
#include "integration/ApiSim.h"
#include "integration/PollerAccess.h"
#include "service/Icons.h"
#include "service/Services.h"
#include "service/StatusPopThread.h"
#include "settings/AppConfig.h"
#include "settings/AppConfigStore.h"
#include "settings/Settings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <mutex>

namespace {

// The poller against a Bluesky PDS, with a session of the demo account opened by its app
// password.
class BlueskyTimelineTest : public ::testing::Test
{
protected:
    // The order matters: the configuration comes before the session, the session before the list
    // lookup, and the list's id before the timelines are selected. The log is cleared last, so
    // tests count only their own requests.
    void SetUp() override
    {
        ASSERT_TRUE(m_sim.IsRunning()) << m_sim.Output().toStdString();
        CAppConfig config;
        ASSERT_TRUE(
            config.Assign(m_sim.ApiBase().toStdString(), "", "", "", CAppConfig::KindBluesky));
        m_configs.Set(config);
        const QJsonObject session = m_sim.OpenSession();
        ASSERT_FALSE(session.isEmpty());
        // The access token takes the place of the OAuth token and the refresh token that of the
        // token secret, here and in the settings.
        m_account = { session["handle"].toString(), session["accessJwt"].toString(),
            session["refreshJwt"].toString() };
        ASSERT_TRUE(m_sim.ClearStatuses());
        CTweets::GetInstance().Clear();

        const std::optional<CListItems> lists = Service()->FetchLists(m_stop);
        ASSERT_TRUE(lists.has_value());
        // A list's id is a URI assigned by the server, so the list is found by name. It is the one
        // the simulator addresses as "list:40100001" when posts are added.
        for (const CListItem &list : *lists) {
            if (list.m_strName == u"友達"_qs)
                m_strFriends = list.m_strId;
        }
        ASSERT_FALSE(m_strFriends.isEmpty());
        SelectTimelines(true, true, { m_strFriends });
        ASSERT_TRUE(m_sim.ClearLog());
    }

    void TearDown() override { CTweets::GetInstance().Clear(); }

    // Also copies m_account into the settings. A test that changes m_account must call this again
    // before the change reaches a poller.
    void SelectTimelines(bool home, bool mentions, const QStringList &lists)
    {
        CSettings &settings = CSettings::GetInstance();
        // Held over all the writes, so that a thread taking the same lock cannot see new timelines
        // with an old account.
        std::lock_guard guard(settings);
        settings.SetTimelines({ home, mentions, lists });
        settings.SetScreenName(m_account.m_strName);
        settings.SetOAuthToken(m_account.m_strToken);
        settings.SetOAuthTokenSecret(m_account.m_strTokenSecret);
    }

    // A service for direct calls, built from m_account and not from the settings as they stand.
    std::unique_ptr<CService> Service() const
    {
        return Services::MakeKind(CAppConfig::KindBluesky, *m_configs.Get(), m_account);
    }

    std::unique_ptr<CPoller> Poller()
    {
        // The factory fixes the kind to Bluesky and takes configuration and account from the
        // poller. Each call gives a fresh poller that has seen no posts, while the icon cache is
        // shared.
        return std::make_unique<CPoller>(
            m_configs, m_pIcons, [](const CAppConfig &config, const CAccount &account) {
                return Services::MakeKind(CAppConfig::KindBluesky, config, account);
            });
    }

    // Adds posts to a timeline ("home", "mentions", "list:40100001"); their ids.
    QStringList Add(const QString &timeline, const QJsonArray &posts)
    {
        return m_sim.AddStatuses(timeline, posts);
    }

    // Each queued line as "name: text".
    static QStringList DrainLines()
    {
        QStringList lines;
        // Pops until the queue gives null, so the queue is empty afterwards and the next call
        // returns only what was queued in between.
        while (std::unique_ptr<CTweet> tweet = CTweets::GetInstance().Pop(true))
            lines << tweet->m_strName + QStringLiteral(": ") + tweet->m_strText;
        return lines;
    }

    // The query of each logged request to the XRPC method, in order, as [[name, value], ...].
    QList<QJsonArray> Queries(const char *nsid) const
    {
        QList<QJsonArray> queries;
        for (const QJsonValue &request : m_sim.Requests(u"/xrpc/"_qs + QLatin1String(nsid)))
            queries << request.toObject()["query_list"].toArray();
        return queries;
    }

    // Returns the first match, or a null string if the name is missing. Qt compares null and empty
    // strings as equal, so a check against QString() also accepts a parameter sent empty.
    static QString Value(const QJsonArray &query, const char *name)
    {
        for (const QJsonValue &pair : query) {
            if (pair.toArray()[0].toString() == QLatin1String(name))
                return pair.toArray()[1].toString();
        }
        return QString();
    }

    ApiSim m_sim { ApiSim::Flavour::Bluesky };
    CAppConfigStore m_configs;
    CAccount m_account;
    QString m_strFriends;
    const std::atomic<bool> m_stop { false };
    const std::shared_ptr<CIcons> m_pIcons = std::make_shared<CIcons>(CSpriteBuilder::IconWidth);
};

TEST_F(BlueskyTimelineTest, ListsOfTheAccount)
{
    const std::optional<CListItems> lists = Service()->FetchLists(m_stop);
    ASSERT_TRUE(lists.has_value());
    QStringList names;
    for (const CListItem &list : *lists) {
        names << list.m_strName;
        EXPECT_TRUE(list.m_strId.startsWith(u"at://did:plc:"_qs)) << list.m_strId.toStdString();
        EXPECT_TRUE(list.m_strId.contains(u"/app.bsky.graph.list/"_qs));
    }
    // Sorted so that the test does not depend on the order in which the server lists them.
    names.sort();
    EXPECT_EQ(names, QStringList({ u"News & 天気"_qs, u"Tech"_qs, u"友達"_qs }));
    const QList<QJsonArray> queries = Queries("app.bsky.graph.getLists");
    // SetUp fetches the lists as well, but clears the log afterwards, so just the call above is
    // counted.
    ASSERT_EQ(queries.size(), 1);
    EXPECT_EQ(Value(queries[0], "actor"), m_account.m_strName);
}

// Three polls by one poller: the first shows what is there, the second only what was added since,
// and the third nothing.
TEST_F(BlueskyTimelineTest, HomeMentionsAndAListEachPostOnce)
{
    // The id is kept because the repost and the reply below refer to this post. The user "taro_s"
    // shows up as "taro-s.bsky.sim", with a hyphen for the underscore.
    const QStringList old
        = Add("home", { QJsonObject { { "text", "old words" }, { "user", "taro_s" } } });
    ASSERT_EQ(old.size(), 1);
    const std::unique_ptr<CPoller> poller = Poller();
    poller->Poll();
    EXPECT_EQ(DrainLines(), QStringList { u"taro-s.bsky.sim: old words"_qs });
    // The first poll after Start asks for one page of each.
    for (const char *nsid : { "app.bsky.feed.getTimeline",
             "app.bsky.notification.listNotifications", "app.bsky.feed.getListFeed" }) {
        const QList<QJsonArray> queries = Queries(nsid);
        ASSERT_EQ(queries.size(), 1) << nsid;
        EXPECT_EQ(Value(queries[0], "limit"), u"20"_qs) << nsid;
        EXPECT_EQ(Value(queries[0], "cursor"), QString()) << nsid;
    }

    ASSERT_TRUE(m_sim.ClearLog());
    const QString handle = m_account.m_strName;
    // One post with a line break, one repost of the old post, and one without text whose image has
    // a description: each takes a different way to its displayed line.
    ASSERT_EQ(Add("home",
                  { QJsonObject { { "text", "line one\nline two" }, { "user", "hanako_y" } },
                      QJsonObject { { "repost_of", old[0] }, { "user", "aoi_h" } },
                      QJsonObject { { "text", "" }, { "user", "kenji_t" },
                          { "media",
                              QJsonArray { QJsonObject {
                                  { "type", "image" }, { "description", "a fox" } } } } } })
                  .size(),
        3);
    ASSERT_EQ(Add("mentions",
                  { QJsonObject { { "text", u"@"_qs + handle + u" lunch?"_qs },
                      { "user", "sakura_dev" }, { "reply_to", old[0] } } })
                  .size(),
        1);
    ASSERT_EQ(
        Add("list:40100001", { QJsonObject { { "text", "list words" }, { "user", "yuki_m" } } })
            .size(),
        1);
    poller->Poll();
    // The line break vanishes without a space, the repost names the author first and the reposter
    // after the arrow, and the image's description stands in for the missing text. The order is
    // home, mentions, list.
    EXPECT_EQ(DrainLines(),
        QStringList({ u"hanako-y.bsky.sim: line oneline two"_qs,
            u"taro-s.bsky.sim \u2190 aoi-h.bsky.sim: old words"_qs, u"kenji-t.bsky.sim: a fox"_qs,
            u"sakura-dev.bsky.sim: @"_qs + handle + u" lunch?"_qs,
            u"yuki-m.bsky.sim: list words"_qs }));
    const QList<QJsonArray> notifications = Queries("app.bsky.notification.listNotifications");
    ASSERT_EQ(notifications.size(), 1);
    QStringList reasons;
    // Walks all pairs because the name occurs twice; Value would return "mention" and miss
    // "reply".
    for (const QJsonValue &pair : notifications[0]) {
        if (pair.toArray()[0].toString() == u"reasons"_qs)
            reasons << pair.toArray()[1].toString();
    }
    EXPECT_EQ(reasons, QStringList({ u"mention"_qs, u"reply"_qs }));
    // value(0) yields an empty array if no request was logged, so the comparison fails instead of
    // reading out of range.
    EXPECT_EQ(Value(Queries("app.bsky.feed.getListFeed").value(0), "list"), m_strFriends);
    // One request for the whole round, although five new posts arrived over three timelines.
    ASSERT_EQ(Queries("app.bsky.feed.getPosts").size(), 1);

    // Nothing new: nothing shown, and no post asked for.
    ASSERT_TRUE(m_sim.ClearLog());
    poller->Poll();
    EXPECT_EQ(DrainLines(), QStringList());
    EXPECT_TRUE(Queries("app.bsky.feed.getPosts").isEmpty());
}

// A flood: the newest hundred, read over pages with the cursor passed back as it came.
TEST_F(BlueskyTimelineTest, CursorsAcrossPagesUpToTheCap)
{
    // With the home timeline alone, the queue and the request counts below concern nothing else.
    SelectTimelines(true, false, {});
    // Gives the poller a post it has already seen. The flood is then read as news since that post,
    // not as a first poll with its single page of 20.
    ASSERT_EQ(Add("home", { QJsonObject { { "text", "seen" } } }).size(), 1);
    const std::unique_ptr<CPoller> poller = Poller();
    poller->Poll();
    EXPECT_EQ(DrainLines().size(), 1);

    QJsonArray flood;
    // The text is the post's number, from 1 for the oldest to 130 for the newest, so a gap or a
    // wrong order shows in the lines.
    for (int i = 1; i <= 130; ++i)
        flood.append(QJsonObject { { "text", QString::number(i) }, { "user", "lin_c" } });
    ASSERT_EQ(Add("home", flood).size(), 130);
    ASSERT_TRUE(m_sim.ClearLog());
    poller->Poll();
    QStringList expected;
    // 130 new posts less the cap of 100 leaves out the 30 oldest, so the lines run from 31 to 130,
    // oldest first.
    for (int i = 31; i <= 130; ++i)
        expected << u"lin-c.bsky.sim: "_qs + QString::number(i);
    EXPECT_EQ(DrainLines(), expected);
    const QJsonArray requests = m_sim.Requests(u"/xrpc/app.bsky.feed.getTimeline"_qs);
    // Two requests bring 100 posts, so these pages hold at least 50 on average, against 20 in a
    // first poll.
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(Value(requests[0].toObject()["query_list"].toArray(), "cursor"), QString());
    // The second page continues from the first; without a cursor it would start at the newest post
    // again.
    EXPECT_FALSE(Value(requests[1].toObject()["query_list"].toArray(), "cursor").isEmpty());
    for (const QJsonValue &request : requests)
        EXPECT_EQ(request.toObject()["status"].toInt(), 200);

    // The thirty passed over stay passed over.
    poller->Poll();
    EXPECT_EQ(DrainLines(), QStringList());
}

// A rate limit ends the round at the first answer that says so; a refused session ends the run.
TEST_F(BlueskyTimelineTest, RateLimitsAndARefusedSession)
{
    // Shared by both limit cases. Poll is called directly, so the wait returned by the first case
    // does not hold up the second.
    const std::unique_ptr<CPoller> poller = Poller();
    const struct
    {
        const char *name;
        const char *control;
        QJsonObject body;
        int status;
        // How far ahead the wait ends, in seconds.
        std::int64_t soonest;
        // The fault names its wait, 120 seconds, so a second either way is enough: 119 to 121. The
        // window of 300 seconds may be at any point when the request arrives, so its end is 1 to
        // 301 seconds off.
        std::int64_t latest;
    } limits[] = {
        { "429 until its reset", "/_sim/faults",
            QJsonObject { { "path", "/xrpc/app.bsky.feed.getTimeline" }, { "type", "rate_limit" },
                { "seconds", 120 }, { "count", 1 } },
            429, 119, 121 },
        { "a window with none left after this answer", "/_sim/rate_limit",
            QJsonObject { { "limit", 1 }, { "period", 300 } }, 200, 1, 301 },
    };
    for (const auto &limit : limits) {
        SCOPED_TRACE(limit.name);
        QJsonDocument answer;
        ASSERT_EQ(
            m_sim.Control("POST", QString::fromLatin1(limit.control), limit.body, &answer), 200);
        ASSERT_TRUE(m_sim.ClearLog());
        // Taken before the poll, as the base for both bounds. If it is 1000, a wait of 120 seconds
        // must end between 1119 and 1121.
        const std::int64_t before = std::time(nullptr);
        const CStatusPopThread::CRoundEnd end = poller->Poll();
        EXPECT_FALSE(end.m_bUnauthorized);
        EXPECT_GE(end.m_nWaitUntil, before + limit.soonest);
        EXPECT_LE(end.m_nWaitUntil, before + limit.latest);
        const QJsonArray requests = m_sim.Requests(u"/xrpc/*"_qs);
        // Three timelines are selected but only the first is asked, which shows that the round
        // stopped at this answer.
        ASSERT_EQ(requests.size(), 1);
        EXPECT_EQ(requests[0].toObject()["path"].toString(), u"/xrpc/app.bsky.feed.getTimeline"_qs);
        // The second case is answered with 200: the wait has to come from what that answer says
        // about the remaining requests, not from an error status.
        EXPECT_EQ(requests[0].toObject()["status"].toInt(), limit.status);
    }
    QJsonDocument answer;
    // The limit of one request set by the last case is still in force. It is raised so that the
    // next request is judged by its token.
    ASSERT_EQ(m_sim.Control("POST", u"/_sim/rate_limit"_qs,
                  QJsonObject { { "limit", 300 }, { "period", 300 } }, &answer),
        200);

    m_account.m_strToken = u"not-a-token"_qs;
    // Writes the bad token to the settings, where changing m_account alone would not put it.
    SelectTimelines(true, true, { m_strFriends });
    ASSERT_TRUE(m_sim.ClearLog());
    EXPECT_TRUE(Poller()->Poll().m_bUnauthorized);
    const QJsonArray requests = m_sim.Requests(u"/xrpc/*"_qs);
    // The refusal ends the run at once: neither the other timelines nor a session refresh is
    // requested, as either would be logged under the same path pattern.
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].toObject()["status"].toInt(), 401);
}

} // namespace
