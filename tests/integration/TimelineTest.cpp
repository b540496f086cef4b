// SPDX-License-Identifier: MIT
#include "display/SpriteBuilder.h"
#include "display/Tweets.h"
#include "integration/ApiSim.h"
#include "integration/PollerAccess.h"
#include "integration/SimConfig.h"
#include "platform/StopState.h"
#include "service/HttpClient.h"
#include "service/Icons.h"
#include "service/StatusPopThread.h"
#include "service/twitter/Endpoints.h"
#include "service/twitter/OAuth.h"
#include "service/twitter/StatusReader.h"
#include "service/twitter/TwitterService.h"
#include "settings/AppConfig.h"
#include "settings/AppConfigStore.h"
#include "settings/Settings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

std::string Bytes(const QString &text)
{
    return text.toStdString();
}

struct QueuedTweet
{
    QString name;
    QString text;
    QImage image;
};

std::vector<QueuedTweet> DrainQueue()
{
    std::vector<QueuedTweet> tweets;
    while (std::unique_ptr<CTweet> tweet = CTweets::GetInstance().Pop(true))
        tweets.push_back({ tweet->m_strName, tweet->m_strText, tweet->m_image });
    return tweets;
}

QStringList Texts(const std::vector<QueuedTweet> &tweets)
{
    QStringList texts;
    for (const QueuedTweet &tweet : tweets)
        texts << tweet.text;
    return texts;
}

// Switches the program's logging categories on, as --verbose does, and keeps what they print.
class CLogCapture
{
public:
    CLogCapture()
    {
        std::lock_guard guard(s_lock);
        s_lines.clear();
        m_previous = qInstallMessageHandler(Keep);
        QLoggingCategory::setFilterRules(QStringLiteral("corvane.*.debug=true"));
    }
    ~CLogCapture()
    {
        QLoggingCategory::setFilterRules(QString());
        qInstallMessageHandler(m_previous);
    }
    CLogCapture(const CLogCapture &) = delete;
    CLogCapture &operator=(const CLogCapture &) = delete;

    QString Text() const
    {
        std::lock_guard guard(s_lock);
        return s_lines.join(u'\n');
    }

private:
    static void Keep(QtMsgType, const QMessageLogContext &context, const QString &message)
    {
        std::lock_guard guard(s_lock);
        s_lines << QString::fromLatin1(context.category) + QStringLiteral(": ") + message;
    }

    QtMessageHandler m_previous = nullptr;
    // Shared with the threads that log.
    static inline std::mutex s_lock;
    static inline QStringList s_lines;
};

class TimelineTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_sim.IsRunning()) << Bytes(m_sim.Output());
        InitOAuthLibrary();
        ASSERT_TRUE(m_confDir.isValid());
        const QString confPath = m_confDir.filePath(QStringLiteral("corvane.conf"));
        QFile conf(confPath);
        ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
        conf.write(QStringLiteral("api_base=%1\nconsumer_key=%2\nconsumer_secret=%3\n")
                       .arg(m_sim.BaseUrl(), m_sim.ConsumerKey(), m_sim.ConsumerSecret())
                       .toUtf8());
        conf.close();
        ASSERT_TRUE(m_config.Load(confPath)) << Bytes(m_config.GetErrorText());
        m_configs.Set(m_config);

        m_strToken = Bytes(m_sim.AccessToken());
        m_strTokenSecret = Bytes(m_sim.AccessTokenSecret());
        m_strHomeUrl = Endpoints::HomeTimeline(m_config.GetRestBase());
        ASSERT_TRUE(m_sim.ClearStatuses());
        ASSERT_TRUE(m_sim.ClearLog());
        CTweets::GetInstance().Clear();
    }

    void TearDown() override { CTweets::GetInstance().Clear(); }

    QJsonObject User(const QString &id, const QString &screenName)
    {
        return QJsonObject { { "id", id }, { "screen_name", screenName } };
    }

    // One status by a user of this test process; its id.
    QString AddText(const QString &timeline, const QString &text)
    {
        const QJsonObject status { { "text", text },
                                   { "user", User(QStringLiteral("100"), "poster") } };
        const QStringList ids = m_sim.AddStatuses(timeline, QJsonArray { status });
        return ids.size() == 1 ? ids.first() : QString();
    }

    void FetchHome(QString &sinceId, const std::string &tokenSecret = std::string())
    {
        CTwitterService service(
            m_config, { {}, QString::fromStdString(m_strToken),
                        QString::fromStdString(tokenSecret.empty() ? m_strTokenSecret : tokenSecret) });
        CStatusPopThread::PollTimeline(m_stop, service, { CTimeline::Kind::Home, {} }, sinceId,
                                       *m_pIcons);
    }

    void ChooseTimelines(bool home, bool mention, const QStringList &listIds)
    {
        CSettings &settings = CSettings::GetInstance();
        std::lock_guard guard(settings);
        settings.SetTimelines({ home, mention, listIds });
        SignInToDemoAccount(m_sim);
    }

    ApiSim m_sim;
    // The poller's icon cache, as the controller gives it one.
    const std::shared_ptr<CIcons> m_pIcons = std::make_shared<CIcons>(CSpriteBuilder::IconWidth);
    QTemporaryDir m_confDir;
    CAppConfig m_config;
    CAppConfigStore m_configs;
    std::string m_strToken;
    std::string m_strTokenSecret;
    std::string m_strHomeUrl;
    CStopState m_stop;
};

TEST_F(TimelineTest, StatusesAreQueuedOldestFirstWithNamesTextsAndIcons)
{
    const QJsonObject hanako = User(QStringLiteral("101"), QStringLiteral("hanako"));
    const QJsonObject taro = User(QStringLiteral("102"), QStringLiteral("taro"));
    // Added oldest first; the answer lists them newest first.
    const QStringList ids = m_sim.AddStatuses(
        "home",
        QJsonArray {
            QJsonObject { { "text", QString::fromUtf8("a<b & \"c\"") }, { "user", hanako } },
            QJsonObject { { "raw_text", QStringLiteral("&amp;#12354;&amp;#x1F600;\nline") },
                          { "user", taro } },
            QJsonObject { { "text", QStringLiteral("third") }, { "user", hanako } },
            QJsonObject { { "text", QStringLiteral("nobody") }, { "user", QJsonValue() } },
        });
    ASSERT_EQ(ids.size(), 4);

    QString sinceId;
    FetchHome(sinceId);

    const std::vector<QueuedTweet> tweets = DrainQueue();
    ASSERT_EQ(tweets.size(), 4u);
    EXPECT_EQ(Texts(tweets),
              QStringList({ QStringLiteral("a<b & \"c\""), QString::fromUtf8("\u3042😀line"),
                            QStringLiteral("third"), QStringLiteral("nobody") }));
    EXPECT_EQ(tweets[0].name, QStringLiteral("hanako"));
    EXPECT_EQ(tweets[1].name, QStringLiteral("taro"));
    EXPECT_EQ(tweets[2].name, QStringLiteral("hanako"));
    EXPECT_EQ(tweets[3].name, QString());
    ASSERT_FALSE(tweets[0].image.isNull());
    ASSERT_FALSE(tweets[1].image.isNull());
    EXPECT_EQ(tweets[0].image.size(), QSize(48, 48));
    EXPECT_NE(tweets[0].image.pixel(1, 1), tweets[1].image.pixel(1, 1));
    // The same pixels, shared with the cache, not a second download.
    EXPECT_EQ(tweets[2].image.cacheKey(), tweets[0].image.cacheKey());
    EXPECT_TRUE(tweets[3].image.isNull());
    EXPECT_EQ(sinceId, ids.last());

    // Two statuses of one user, one download each.
    EXPECT_EQ(m_sim.Requests(QStringLiteral("/profile_images/*")).size(), 2);
}

// An icon address with a raw space is fetched escaped, as the request could not be sent otherwise.
TEST_F(TimelineTest, IconAddressWithARawSpaceIsFetched)
{
    QJsonObject spaced = User(QStringLiteral("106"), QStringLiteral("spaced"));
    const QString path = QStringLiteral("/profile_images/%1/a").arg(spaced["id"].toString());
    spaced["profile_image_url"] = m_sim.Url(path + QStringLiteral(" b_normal.png"));
    ASSERT_EQ(m_sim.AddStatuses("home", QJsonArray { QJsonObject { { "text", "x" },
                                                                   { "user", spaced } } })
                  .size(),
              1);
    QString sinceId;
    FetchHome(sinceId);

    const std::vector<QueuedTweet> tweets = DrainQueue();
    ASSERT_EQ(tweets.size(), 1u);
    EXPECT_FALSE(tweets[0].image.isNull());
    const QJsonArray requests = m_sim.Requests(QStringLiteral("/profile_images/*"));
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].toObject()["path"].toString(), path + QStringLiteral("%20b_normal.png"));
}

// An answer padded with many statuses queues at most what one answer can hold, statuses without
// an id, which would come back at every poll, not at all, and an answer larger than a timeline
// can be nothing.
TEST_F(TimelineTest, LargeAnswersQueueAtMostOneAnswersWorth)
{
    const char *const withId = "<status><id>7</id><text>x</text></status>";
    const struct
    {
        const char *name;
        double mb;
        const char *fill;
        std::size_t queued;
    } cases[] = {
        { "empty statuses", 4, "<status/>", 0 },
        { "statuses with an id", 4, withId, MaxStatusesPerAnswer },
        { "more than a timeline answer can be", 32, withId, 0 },
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(m_sim.ClearFaults());
        ASSERT_GE(m_sim.SetFault(QStringLiteral("/1/statuses/home_timeline.xml"),
                                 QStringLiteral("large"),
                                 { { "mb", c.mb }, { "fill", QString::fromLatin1(c.fill) } }),
                  0);
        QString sinceId;
        FetchHome(sinceId);
        EXPECT_EQ(DrainQueue().size(), c.queued) << c.name;
    }
}

// Icons are kept in memory under the user's id: an id that would be an unsafe file name is a
// key like any other.
TEST_F(TimelineTest, UserIdThatIsNoFileNameGetsItsIcon)
{
    const QJsonObject dots = User(QStringLiteral("..101"), QStringLiteral("dots"));
    ASSERT_EQ(m_sim.AddStatuses(
                       "home", QJsonArray { QJsonObject { { "text", "one" }, { "user", dots } } })
                  .size(),
              1);

    QString sinceId;
    FetchHome(sinceId);

    const std::vector<QueuedTweet> tweets = DrainQueue();
    ASSERT_EQ(tweets.size(), 1u);
    EXPECT_EQ(tweets[0].name, QStringLiteral("dots"));
    EXPECT_FALSE(tweets[0].image.isNull());
    EXPECT_EQ(m_pIcons->GetCount(), 1u);
}

TEST_F(TimelineTest, IconThatIsNotAnImageIsAskedForAgain)
{
    QJsonObject user = User(QStringLiteral("103"), QStringLiteral("broken"));
    user["profile_image_url"] = m_sim.Url(QStringLiteral("/missing/icon.png"));
    const QJsonObject status { { "text", "again" }, { "user", user } };
    ASSERT_EQ(m_sim.AddStatuses("home", QJsonArray { status, status }).size(), 2);

    QString sinceId;
    FetchHome(sinceId);

    const std::vector<QueuedTweet> tweets = DrainQueue();
    ASSERT_EQ(tweets.size(), 2u);
    EXPECT_TRUE(tweets[0].image.isNull());
    EXPECT_TRUE(tweets[1].image.isNull());
    EXPECT_EQ(m_sim.Requests(QStringLiteral("/missing/*")).size(), 2);
    EXPECT_EQ(m_pIcons->GetCount(), 0u);
}

TEST_F(TimelineTest, StopDuringTheWalkQueuesNothingFurther)
{
    QJsonObject slow = User(QStringLiteral("105"), QStringLiteral("slow"));
    slow["profile_image_url"] = m_sim.Url(QStringLiteral("/hanging/icon.png"));
    const QStringList ids = m_sim.AddStatuses(
        "home",
        QJsonArray {
            QJsonObject { { "text", "oldest" }, { "user", User("104", "quick") } },
            QJsonObject { { "text", "middle" }, { "user", slow } },
            QJsonObject { { "text", "newest" }, { "user", User("104", "quick") } },
        });
    ASSERT_EQ(ids.size(), 3);
    ASSERT_GE(m_sim.SetFault(QStringLiteral("/hanging/*"), QStringLiteral("hang")), 0);

    QString sinceId;
    std::thread fetch([&] { FetchHome(sinceId); });
    bool hanging = false;
    for (int i = 0; i < 500 && !hanging; ++i) {
        std::this_thread::sleep_for(10ms);
        hanging = !m_sim.Requests(QStringLiteral("/hanging/*")).isEmpty();
    }
    m_stop.Request();
    fetch.join();
    ASSERT_TRUE(hanging);

    // The status whose icon was coming is left for the next request, like the ones after it.
    EXPECT_EQ(Texts(DrainQueue()), QStringList({ QStringLiteral("oldest") }));
    EXPECT_EQ(sinceId, ids.first());
}

TEST_F(TimelineTest, SinceIdAsksOnlyForNewerStatuses)
{
    const QString first = AddText("home", QStringLiteral("first"));
    ASSERT_FALSE(first.isEmpty());

    QString sinceId;
    FetchHome(sinceId);
    EXPECT_EQ(sinceId, first);
    const QString second = AddText("home", QStringLiteral("second"));
    FetchHome(sinceId);
    EXPECT_EQ(sinceId, second);
    // Nothing new: the answer is empty and the since_id stays.
    FetchHome(sinceId);
    EXPECT_EQ(sinceId, second);

    EXPECT_EQ(Texts(DrainQueue()),
              QStringList({ QStringLiteral("first"), QStringLiteral("second") }));
    const QJsonArray requests = m_sim.Requests(QStringLiteral("/1/statuses/home_timeline.xml"));
    ASSERT_EQ(requests.size(), 3);
    const QJsonObject firstQuery = requests[0].toObject()["query"].toObject();
    EXPECT_FALSE(firstQuery.contains("since_id"));
    EXPECT_FALSE(firstQuery.contains("count"));
    EXPECT_EQ(requests[1].toObject()["query"].toObject()["since_id"].toString(), first);
    EXPECT_EQ(requests[2].toObject()["query"].toObject()["since_id"].toString(), second);
    for (const QJsonValue &request : requests)
        EXPECT_TRUE(request.toObject()["verified"].toBool());
}

TEST_F(TimelineTest, AnswersWithoutStatusesQueueNothingAndKeepTheSinceId)
{
    ASSERT_FALSE(AddText("home", QStringLiteral("unseen")).isEmpty());
    const struct
    {
        const char *name;
        const char *fault;
        QJsonObject parameters;
        std::string tokenSecret;
    } cases[] = {
        // A wrong signature gets the service's error document.
        { "error document", nullptr, {}, "wrong-secret" },
        { "error page", "status",
          { { "status", 500 }, { "body", "<html><body>Over capacity</body></html>" } },
          {} },
        { "garbage", "garbage", { { "bytes", 4096 } }, {} },
        { "empty body", "empty", {}, {} },
        { "empty statuses", "status", { { "status", 200 }, { "body", "<statuses></statuses>" } },
          {} },
    };
    for (const auto &c : cases) {
        if (c.fault != nullptr) {
            QJsonObject parameters = c.parameters;
            parameters["count"] = 1;
            ASSERT_GE(m_sim.SetFault(QStringLiteral("/1/statuses/home_timeline.xml"),
                                     QString::fromLatin1(c.fault), parameters),
                      0)
                << c.name;
        }
        QString sinceId = QStringLiteral("1");
        FetchHome(sinceId, c.tokenSecret);
        EXPECT_EQ(sinceId, QStringLiteral("1")) << c.name;
        EXPECT_TRUE(DrainQueue().empty()) << c.name;
    }
    EXPECT_EQ(m_sim.Requests(QStringLiteral("/1/statuses/home_timeline.xml")).size(),
              static_cast<qsizetype>(std::size(cases)));
}

TEST_F(TimelineTest, AnswerCutInsideTheThirdStatusQueuesWhatWasRead)
{
    QJsonArray statuses;
    for (int i = 5; i >= 1; --i)
        statuses.append(QJsonObject { { "text", QStringLiteral("S%1").arg(i) },
                                      { "user", User(QStringLiteral("100"), "poster") } });
    const QStringList ids = m_sim.AddStatuses("home", statuses);
    ASSERT_EQ(ids.size(), 5);

    // The same answer read whole, to find where its third status has its text but not yet its
    // user.
    std::string body;
    const QString url = MakeSignedUrl(m_config.GetConsumerKey(), m_config.GetConsumerSecret(),
                                      m_strHomeUrl, m_strToken.c_str(), m_strTokenSecret.c_str());
    ASSERT_TRUE(FetchUrl(url, body));
    std::size_t third = 0;
    for (int i = 0; i < 3; ++i)
        third = body.find("<status>", third + 1);
    ASSERT_NE(third, std::string::npos);
    const std::size_t cut = body.find("<user>", third);
    ASSERT_NE(cut, std::string::npos);
    ASSERT_GE(m_sim.SetFault(QStringLiteral("/1/statuses/home_timeline.xml"),
                             QStringLiteral("close_after"),
                             { { "bytes", static_cast<qint64>(cut) }, { "count", 1 } }),
              0);

    QString sinceId;
    FetchHome(sinceId);

    // S3 is read up to its text; S4 and S5 never arrived.
    const std::vector<QueuedTweet> tweets = DrainQueue();
    EXPECT_EQ(Texts(tweets),
              QStringList({ QStringLiteral("S3"), QStringLiteral("S2"), QStringLiteral("S1") }));
    ASSERT_EQ(tweets.size(), 3u);
    EXPECT_EQ(tweets[0].name, QString());
    EXPECT_TRUE(tweets[0].image.isNull());
    EXPECT_FALSE(tweets[1].name.isEmpty());
    EXPECT_EQ(sinceId, ids.last());
}

TEST_F(TimelineTest, PollAsksHomeMentionsAndListsInOrderAndCarriesSinceIds)
{
    const QString list1 = QStringLiteral("40100001");
    const QString list2 = QStringLiteral("40100002");
    ChooseTimelines(true, true, { list1, list2 });
    const QStringList timelines = { QStringLiteral("home"), QStringLiteral("mentions"),
                                    QStringLiteral("list:") + list1,
                                    QStringLiteral("list:") + list2 };
    QStringList newest;
    for (const QString &timeline : timelines) {
        const QString id = AddText(timeline, timeline);
        ASSERT_FALSE(id.isEmpty()) << Bytes(timeline);
        newest << id;
    }
    const QString screenName = m_sim.ScreenName();
    const QStringList paths = {
        QStringLiteral("/1/statuses/home_timeline.xml"),
        QStringLiteral("/1/statuses/mentions.xml"),
        QStringLiteral("/1/%1/lists/%2/statuses.xml").arg(screenName, list1),
        QStringLiteral("/1/%1/lists/%2/statuses.xml").arg(screenName, list2),
    };

    CPoller poller(m_configs, m_pIcons);
    const struct
    {
        const char *name;
        bool reset;
        bool expectSinceIds;
        QStringList queued;
    } rounds[] = {
        { "first poll", false, false, timelines },
        { "second poll", false, true, {} },
        { "after ResetSinceIds", true, false, timelines },
    };
    for (const auto &round : rounds) {
        ASSERT_TRUE(m_sim.ClearLog());
        if (round.reset)
            poller.ResetSinceIds();
        poller.Poll();

        EXPECT_EQ(Texts(DrainQueue()), round.queued) << round.name;
        const QJsonArray requests = m_sim.Requests(QStringLiteral("/1/*"));
        ASSERT_EQ(requests.size(), paths.size()) << round.name;
        for (qsizetype i = 0; i < paths.size(); ++i) {
            const QJsonObject request = requests[i].toObject();
            EXPECT_EQ(request["path"].toString(), paths[i]) << round.name;
            EXPECT_TRUE(request["verified"].toBool()) << round.name;
            const QJsonObject query = request["query"].toObject();
            if (round.expectSinceIds)
                EXPECT_EQ(query["since_id"].toString(), newest[i]) << round.name;
            else
                EXPECT_FALSE(query.contains("since_id")) << round.name;
        }
    }
}

TEST_F(TimelineTest, PollWithOnlyMentionsMakesOneRequest)
{
    ChooseTimelines(false, true, {});
    CPoller poller(m_configs, m_pIcons);
    poller.Poll();
    const QJsonArray requests = m_sim.Requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].toObject()["path"].toString(),
              QStringLiteral("/1/statuses/mentions.xml"));
}

// "Why is my band empty?": the log of one poll says, without a secret in it.
TEST_F(TimelineTest, VerboseLogTellsWhyNothingWasQueued)
{
    ASSERT_FALSE(AddText("home", QStringLiteral("unseen")).isEmpty());
    const QString home = QStringLiteral("/1/statuses/home_timeline.xml");
    const QString url = m_sim.BaseUrl() + home;
    const struct
    {
        const char *name;
        const char *tokenSecret;
        QJsonObject fault;
        bool configured;
        QStringList inLog;
    } cases[] = {
        { "a token the server refuses", "wrong-secret", {}, true,
          { "corvane.poll: poll: home", "corvane.net: " + url + " status 401 ",
            "corvane.poll: " + home + " no statuses: the answer is <hash>, error: ",
            "corvane.poll: " + home + " 0 statuses read, 0 queued" } },
        { "an answer cut short", nullptr,
          { { "type", "status" }, { "status", 200 }, { "body", "<statuses><status><id>5</id>" } },
          true,
          { "corvane.net: " + url + " status 200 ",
            "corvane.poll: " + home + QString::fromUtf8(" 閉じるタグが見つかりません。") } },
        { "no account", "", {}, true, { "corvane.poll: poll: no account is authorized" } },
        { "no configuration", nullptr, {}, false,
          { "corvane.poll: poll: nothing asked, the configuration is not usable: " } },
        { "all well", nullptr, {}, true,
          { "corvane.net: " + url + " status 200 ",
            "corvane.poll: " + home + " 1 statuses read, 1 queued" } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ChooseTimelines(true, false, {});
        if (c.tokenSecret != nullptr) {
            CSettings &settings = CSettings::GetInstance();
            std::lock_guard guard(settings);
            settings.SetOAuthTokenSecret(QString::fromLatin1(c.tokenSecret));
            if (*c.tokenSecret == '\0')
                settings.SetOAuthToken(QString());
        }
        if (!c.fault.isEmpty()) {
            QJsonObject parameters = c.fault;
            parameters.remove("type");
            parameters["count"] = 1;
            ASSERT_GE(m_sim.SetFault(home, c.fault["type"].toString(), parameters), 0);
        }
        CAppConfigStore configs;
        if (c.configured)
            configs.Set(m_config);
        CPoller poller(configs, m_pIcons);
        CLogCapture log;
        poller.Poll();
        DrainQueue();

        const QString text = log.Text();
        for (const QString &line : c.inLog)
            EXPECT_TRUE(text.contains(line)) << Bytes(line) << "\nnot in\n" << Bytes(text);
        // Without a server of the user's choosing nothing is asked of any.
        if (!c.configured) {
            EXPECT_FALSE(text.contains(QStringLiteral("corvane.net:"))) << Bytes(text);
        }
        for (const QString &secret :
             { m_sim.AccessToken(), m_sim.AccessTokenSecret(), m_sim.ConsumerKey(),
               m_sim.ConsumerSecret(), QStringLiteral("oauth_"), QStringLiteral("?") })
            EXPECT_FALSE(text.contains(secret)) << Bytes(secret) << " in\n" << Bytes(text);
    }
}

TEST_F(TimelineTest, StopWhileTheHomeRequestHangs)
{
    ChooseTimelines(true, true, { QStringLiteral("40100001") });
    ASSERT_FALSE(AddText("home", QStringLiteral("home")).isEmpty());
    ASSERT_FALSE(AddText("mentions", QStringLiteral("mention")).isEmpty());
    ASSERT_GE(m_sim.SetFault(QStringLiteral("/1/statuses/home_timeline.xml"),
                             QStringLiteral("hang")),
              0);

    auto poller = std::make_unique<CStatusPopThread>(m_configs, m_pIcons);
    poller->Start();
    bool asked = false;
    for (int i = 0; i < 500 && !asked; ++i) {
        std::this_thread::sleep_for(10ms);
        asked = !m_sim.Requests(QStringLiteral("/1/statuses/home_timeline.xml")).isEmpty();
    }
    ASSERT_TRUE(asked);

    QElapsedTimer timer;
    timer.start();
    poller->Stop();
    EXPECT_LT(timer.elapsed(), 3000);
    EXPECT_FALSE(poller->IsRunning());
    poller.reset();

    // Neither the timelines after home nor anything of theirs comes afterwards.
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(DrainQueue().empty());
    const QJsonArray requests = m_sim.Requests();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].toObject()["path"].toString(),
              QStringLiteral("/1/statuses/home_timeline.xml"));
}

} // namespace
