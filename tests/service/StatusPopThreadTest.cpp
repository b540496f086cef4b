// SPDX-License-Identifier: MIT
#include "display/SpriteBuilder.h"
#include "display/Tweets.h"
#include "service/Icons.h"
#include "service/RecentPosts.h"
#include "service/StatusPopThread.h"
#include "settings/AppConfigStore.h"
#include "SilentService.h"
#include "settings/Settings.h"

#include <QCoreApplication>
#include <QEvent>
#include <QList>
#include <QMap>
#include <QObject>
#include <QStringList>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <ostream>
#include <thread>
#include <utility>
#include <vector>

void PrintTo(const CPollFailure &failure, std::ostream *out)
{
    *out << "{kind " << static_cast<int>(failure.m_nKind) << ", \""
         << failure.m_strDetail.toStdString() << "\"}";
}

void PrintTo(const CPollHealth &health, std::ostream *out)
{
    *out << "{last success " << health.m_nLastSuccess << ", ";
    PrintTo(health.m_lastFailure, out);
    *out << "}";
}

namespace {

using namespace std::chrono_literals;

// Time for the poller's clock and sleep: each sleep moves it on, so minutes pass at once. At
// m_nEndMs of sleeping it stands still and sleeps become real, so the test can catch up and stop.
class CFakeTime
{
public:
    CFakeTime(std::int64_t startWallMs, std::int64_t endMs, std::int64_t setBackAtMs,
              std::int64_t setBackByMs)
        : m_nWallMs(startWallMs), m_nEndMs(endMs), m_nSetBackAtMs(setBackAtMs),
          m_nSetBackByMs(setBackByMs)
    {
    }

    std::int64_t Seconds() const { return m_nWallMs / 1000; }
    std::int64_t Elapsed() const { return m_nElapsedMs; }
    bool Ended() const { return m_nElapsedMs >= m_nEndMs; }
    // Lets time run on to endMs of sleeping.
    void RunUntil(std::int64_t endMs) { m_nEndMs = endMs; }
    // action runs on the sleeping thread once atMs of sleeping have passed; only before a start.
    void At(std::int64_t atMs, std::function<void()> action)
    {
        m_nAtMs = atMs;
        m_fnAt = std::move(action);
    }

    void Sleep(std::chrono::milliseconds duration)
    {
        if (Ended()) {
            std::this_thread::sleep_for(1ms);
            return;
        }
        m_nElapsedMs += duration.count();
        m_nWallMs += duration.count();
        if (m_nElapsedMs == m_nSetBackAtMs)
            m_nWallMs -= m_nSetBackByMs;
        if (m_nElapsedMs == m_nAtMs)
            m_fnAt();
    }

private:
    std::atomic<std::int64_t> m_nWallMs;
    std::atomic<std::int64_t> m_nElapsedMs { 0 };
    std::atomic<std::int64_t> m_nEndMs;
    const std::int64_t m_nSetBackAtMs;
    const std::int64_t m_nSetBackByMs;
    std::int64_t m_nAtMs = -1;
    std::function<void()> m_fnAt;
};

struct PollMoment
{
    std::int64_t elapsedMs;
    std::int64_t clockSeconds;
    bool operator==(const PollMoment &) const = default;
};

void PrintTo(const PollMoment &moment, std::ostream *out)
{
    *out << "{" << moment.elapsedMs << " ms, " << moment.clockSeconds << " s}";
}

// When each poll started, as the rounds write it on the poller thread, and what each round
// ends with (none given: nothing).
struct CMoments
{
    std::mutex lock;
    std::vector<PollMoment> moments;
    std::vector<CStatusPopThread::CRoundEnd> ends;
};

// Records when each poll starts instead of asking the service.
class CRecordingPoller : public CStatusPopThread
{
public:
    explicit CRecordingPoller(CFakeTime &time, std::shared_ptr<CMoments> moments =
                                                   std::make_shared<CMoments>())
        : CStatusPopThread(
            m_configs, [&time] { return time.Seconds(); },
            [&time](std::chrono::milliseconds duration) { time.Sleep(duration); },
            [&time, moments](CStopState &, const CAppConfigStore &, CSinceIds &) {
                std::lock_guard guard(moments->lock);
                moments->moments.push_back({ time.Elapsed(), time.Seconds() });
                const std::size_t round = moments->moments.size() - 1;
                return round < moments->ends.size() ? moments->ends[round] : CRoundEnd {};
            }),
          m_pMoments(std::move(moments))
    {
    }
    ~CRecordingPoller() override { Stop(); }

    // The rhythm needs no configuration: the round is replaced.
    inline static const CAppConfigStore m_configs;

    std::vector<PollMoment> Moments()
    {
        std::lock_guard guard(m_pMoments->lock);
        return m_pMoments->moments;
    }

private:
    std::shared_ptr<CMoments> m_pMoments;
};

TEST(StatusPopThreadRhythmTest, Table)
{
    const struct
    {
        const char *name;
        std::int64_t setBackAtMs;
        std::int64_t setBackByMs;
        std::int64_t endMs;
        std::vector<PollMoment> expected;
        std::vector<CStatusPopThread::CRoundEnd> ends = {};
        // When the poller is asked to poll at once; -1 for never.
        std::int64_t wakeAtMs = -1;
    } cases[] = {
        // The clock starts half a second into second 1000: the first poll after the first
        // 100 ms sleep, the next ones at the first check once the whole seconds moved by 60.
        { "a clock that runs normally", -1, 0, 150'000,
          { { 100, 1000 }, { 59'500, 1060 }, { 119'500, 1120 } } },
        // Ten seconds after the first poll the clock goes back 600 s: no poll until it has
        // passed the time of that poll by 60 s again.
        { "a clock set back", 10'000, 600'000, 700'000, { { 100, 1000 }, { 659'500, 1060 } } },
        // The server asks for a pause until second 1300: nothing is asked before, then the
        // minute's rhythm goes on from there.
        { "a pause the server asked for", -1, 0, 400'000,
          { { 100, 1000 }, { 299'500, 1300 }, { 359'500, 1360 } }, { { .m_nWaitUntil = 1300 } } },
        { "a pause already over", -1, 0, 150'000,
          { { 100, 1000 }, { 59'500, 1060 }, { 119'500, 1120 } }, { { .m_nWaitUntil = 999 } } },
        // A resume or the network's return half a minute after a poll: the next poll comes at
        // once, and the minute counts from it.
        { "a wake", -1, 0, 120'000, { { 100, 1000 }, { 30'000, 1030 }, { 89'500, 1090 } }, {},
          30'000 },
        { "a wake during a pause the server asked for", -1, 0, 400'000,
          { { 100, 1000 }, { 299'500, 1300 }, { 359'500, 1360 } }, { { .m_nWaitUntil = 1300 } },
          30'000 },
    };
    for (const auto &c : cases) {
        CFakeTime time(1'000'500, c.endMs, c.setBackAtMs, c.setBackByMs);
        auto moments = std::make_shared<CMoments>();
        moments->ends = c.ends;
        CRecordingPoller poller(time, moments);
        if (c.wakeAtMs >= 0)
            time.At(c.wakeAtMs, [&poller] { poller.PollNow(); });
        poller.Start();
        for (int i = 0; i < 10'000 && !time.Ended(); ++i)
            std::this_thread::sleep_for(1ms);
        ASSERT_TRUE(time.Ended()) << c.name;
        poller.Stop();
        EXPECT_EQ(poller.Moments(), c.expected) << c.name;
    }
}

TEST(StatusPopThreadRhythmTest, StopsWhileWaitingAndStartsAgain)
{
    CFakeTime time(5'000'000, 1'000, -1, 0);
    CRecordingPoller poller(time);
    poller.Start();
    for (int i = 0; i < 10'000 && !time.Ended(); ++i)
        std::this_thread::sleep_for(1ms);
    poller.Stop();
    EXPECT_FALSE(poller.IsRunning());
    const std::size_t polls = poller.Moments().size();
    EXPECT_EQ(polls, 1u);

    // A new start polls at once again, whatever the previous run had seen.
    poller.Start();
    for (int i = 0; i < 10'000 && poller.Moments().size() == polls; ++i)
        std::this_thread::sleep_for(1ms);
    poller.Stop();
    EXPECT_EQ(poller.Moments().size(), polls + 1);
}

// The pause outlives the run that was told of it: a new start asks nothing before it ends.
TEST(StatusPopThreadRhythmTest, APauseHoldsAcrossAStopAndStart)
{
    CFakeTime time(1'000'500, 100'000, -1, 0);
    auto moments = std::make_shared<CMoments>();
    moments->ends = { { .m_nWaitUntil = 1300 } };
    CRecordingPoller poller(time, moments);
    poller.Start();
    for (int i = 0; i < 10'000 && !time.Ended(); ++i)
        std::this_thread::sleep_for(1ms);
    poller.Stop();

    time.RunUntil(400'000);
    poller.Start();
    for (int i = 0; i < 10'000 && !time.Ended(); ++i)
        std::this_thread::sleep_for(1ms);
    poller.Stop();
    EXPECT_EQ(poller.Moments(),
              std::vector<PollMoment>({ { 100, 1000 }, { 299'500, 1300 }, { 359'500, 1360 } }));
}

// Each round that asked something tells how the polling goes: the time of the last success stays
// while later rounds fail.
TEST(StatusPopThreadRhythmTest, HealthFollowsTheRounds)
{
    using Kind = CPollFailure::Kind;
    const CStatusPopThread::CRoundEnd ok { 0, false, true, {} };
    const CStatusPopThread::CRoundEnd nothingAsked {};
    const CStatusPopThread::CRoundEnd noAnswer { 0, false, true, { Kind::Network, {} } };
    const CStatusPopThread::CRoundEnd error { 0, false, true,
                                              { Kind::Server, QStringLiteral("HTTP 503") } };
    const CStatusPopThread::CRoundEnd refused { 0, true, true,
                                                { Kind::Token, QStringLiteral("HTTP 401") } };
    const struct
    {
        const char *name;
        // The rounds at 1000, 1060 and 1120.
        std::vector<CStatusPopThread::CRoundEnd> ends;
        CPollHealth expected;
    } cases[] = {
        { "nothing asked yet", { nothingAsked, nothingAsked, nothingAsked }, {} },
        { "every round answered", { ok, ok, ok }, { 1120, {} } },
        { "no answer since the first round", { ok, noAnswer, noAnswer },
          { 1000, { Kind::Network, {} } } },
        { "a server error, then answers again", { ok, error, ok }, { 1120, {} } },
        { "a round that asks nothing keeps the failure", { ok, error, nothingAsked },
          { 1000, { Kind::Server, QStringLiteral("HTTP 503") } } },
        { "never answered", { noAnswer, noAnswer, noAnswer }, { 0, { Kind::Network, {} } } },
        { "the token refused ends the run", { ok, refused, ok },
          { 1000, { Kind::Token, QStringLiteral("HTTP 401") } } },
    };
    for (const auto &c : cases) {
        CFakeTime time(1'000'500, 150'000, -1, 0);
        auto moments = std::make_shared<CMoments>();
        moments->ends = c.ends;
        CRecordingPoller poller(time, moments);
        poller.Start();
        for (int i = 0; i < 10'000 && !time.Ended() && poller.IsRunning(); ++i)
            std::this_thread::sleep_for(1ms);
        poller.Stop();
        EXPECT_EQ(poller.GetHealth(), c.expected) << c.name;
    }
}

// A server that refuses the account ends the run after that round, and the run's end reaches
// its owner as an event.
TEST(StatusPopThreadRhythmTest, ARefusedAccountEndsTheRunAndTellsTheOwner)
{
    class CReceiver : public QObject
    {
    public:
        bool event(QEvent *event) override
        {
            m_types << event->type();
            return true;
        }
        QList<int> m_types;
    } receiver;
    const auto refused = static_cast<unsigned int>(QEvent::registerEventType());

    CFakeTime time(1'000'500, 300'000, -1, 0);
    auto moments = std::make_shared<CMoments>();
    moments->ends = { {}, { .m_bUnauthorized = true } };
    CRecordingPoller poller(time, moments);
    poller.NotifyOnRefusal(&receiver, refused);
    poller.Start();
    for (int i = 0; i < 10'000 && poller.IsRunning(); ++i)
        std::this_thread::sleep_for(1ms);
    ASSERT_FALSE(poller.IsRunning());
    EXPECT_EQ(poller.Moments(), std::vector<PollMoment>({ { 100, 1000 }, { 59'500, 1060 } }));
    QCoreApplication::sendPostedEvents(&receiver);
    EXPECT_EQ(receiver.m_types, QList<int> { static_cast<int>(refused) });
    poller.Stop();
}

// A server for the poller's rounds: each timeline holds posts, and a question is answered with
// the posts after the point asked with. Its points are not its ids, so only a poller that carries
// the points it is given asks the right question.
class CTimelineServer
{
public:
    static QString Point(int id) { return QStringLiteral("after-%1").arg(id); }

    void Add(const QString &timeline, const QString &text)
    {
        std::lock_guard guard(m_lock);
        const int id = ++m_nLastId;
        CPost post;
        post.m_strId = QString::number(id);
        post.m_strText = text;
        post.m_strPoint = Point(id);
        m_timelines[timeline].push_back(post);
    }

    // Every answer about timeline asks for a pause until waitUntil, or refuses the account.
    void Limit(const QString &timeline, std::int64_t waitUntil, bool unauthorized)
    {
        std::lock_guard guard(m_lock);
        m_limits[timeline] = { .m_nWaitUntil = waitUntil, .m_bUnauthorized = unauthorized };
    }

    // Every answer about timeline is problem, or no answer at all when problem is null.
    void Break(const QString &timeline, const char *problem)
    {
        std::lock_guard guard(m_lock);
        m_broken[timeline] = problem;
    }

    // A question about timeline waits, once, until the asking run is stopped.
    void HoldUntilStopped(const QString &timeline)
    {
        std::lock_guard guard(m_lock);
        m_strHeld = timeline;
    }

    CNewPosts Answer(const std::atomic<bool> &stop, const QString &timeline, const QString &point)
    {
        bool hold;
        {
            std::lock_guard guard(m_lock);
            m_asked << timeline + QStringLiteral(" since ") + point;
            hold = m_strHeld == timeline;
            if (hold)
                m_strHeld.clear();
        }
        for (int i = 0; hold && !stop && i < 10'000; ++i)
            std::this_thread::sleep_for(1ms);
        CNewPosts answer;
        answer.m_strRequest = timeline;
        std::lock_guard guard(m_lock);
        if (m_broken.contains(timeline)) {
            const char *problem = m_broken.value(timeline);
            answer.m_bAnswered = problem != nullptr;
            answer.m_strProblem = QString::fromUtf8(problem);
            return answer;
        }
        answer.m_bAnswered = true;
        const std::vector<CPost> &posts = m_timelines[timeline];
        auto after = posts.begin();
        while (!point.isEmpty() && after != posts.end() && (after++)->m_strPoint != point) { }
        answer.m_posts.assign(after, posts.end());
        const CStatusPopThread::CRoundEnd limit = m_limits.value(timeline);
        answer.m_nWaitUntil = limit.m_nWaitUntil;
        answer.m_bUnauthorized = limit.m_bUnauthorized;
        return answer;
    }

    QStringList TakeAsked()
    {
        std::lock_guard guard(m_lock);
        return std::exchange(m_asked, QStringList());
    }

private:
    std::mutex m_lock;
    int m_nLastId = 0;
    QMap<QString, std::vector<CPost>> m_timelines;
    QStringList m_asked;
    QString m_strHeld;
    QMap<QString, CStatusPopThread::CRoundEnd> m_limits;
    QMap<QString, const char *> m_broken;
};

class CTimelineService : public CSilentService
{
public:
    explicit CTimelineService(std::shared_ptr<CTimelineServer> server) : m_pServer(std::move(server))
    {
    }

    CNewPosts FetchNewPosts(const std::atomic<bool> &stop, const CTimeline &timeline,
                            const QString &point) override
    {
        const QString names[] = { QStringLiteral("home"), QStringLiteral("mentions"),
                                  QStringLiteral("list ") + timeline.m_strListId };
        return m_pServer->Answer(stop, names[static_cast<int>(timeline.m_nKind)], point);
    }

private:
    const std::shared_ptr<CTimelineServer> m_pServer;
};

class CSeamPoller : public CStatusPopThread
{
public:
    using CStatusPopThread::CStatusPopThread;
    ~CSeamPoller() override { Stop(); }
    using CStatusPopThread::GetSinceIds;
    using CStatusPopThread::Poll;
};

QStringList DrainTexts()
{
    QStringList texts;
    while (std::unique_ptr<CTweet> tweet = CTweets::GetInstance().Pop(true))
        texts << tweet->m_strText;
    return texts;
}

class StatusPopThreadSeamTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CAppConfig config;
        ASSERT_TRUE(config.Assign("http://127.0.0.1:9", "1", "key", "secret"));
        m_configs.Set(config);
        CSettings &settings = CSettings::GetInstance();
        std::lock_guard guard(settings);
        settings.SetTimelines({ true, true, { QStringLiteral("L1"), QStringLiteral("L2") } });
        settings.SetOAuthToken(QStringLiteral("token"));
        settings.SetOAuthTokenSecret(QStringLiteral("token-secret"));
        settings.SetScreenName(QStringLiteral("name"));
        settings.SetMuteRulesText(QString());
        CTweets::GetInstance().Clear();
    }
    void TearDown() override
    {
        CSettings::GetInstance().SetMuteRulesText(QString());
        CTweets::GetInstance().Clear();
    }

    CStatusPopThread::MakeService Maker()
    {
        return [server = m_pServer, accounts = m_pAccounts](const CAppConfig &,
                                                           const CAccount &account) {
            accounts->push_back(account);
            return std::make_unique<CTimelineService>(server);
        };
    }

    CAppConfigStore m_configs;
    const std::shared_ptr<CIcons> m_pIcons = std::make_shared<CIcons>(CSpriteBuilder::IconWidth);
    const std::shared_ptr<CTimelineServer> m_pServer = std::make_shared<CTimelineServer>();
    // Written on the poller thread, read once it has stopped.
    const std::shared_ptr<std::vector<CAccount>> m_pAccounts =
        std::make_shared<std::vector<CAccount>>();
};

TEST_F(StatusPopThreadSeamTest, RoundsAskEachTimelineInOrderSinceItsOwnPoint)
{
    for (const char *timeline : { "home", "home", "mentions", "list L1" })
        m_pServer->Add(QLatin1String(timeline), QLatin1String(timeline));
    const QString listOne = QStringLiteral("list L1");
    const struct
    {
        const char *name;
        bool reset;
        // Posted before the round.
        QStringList added;
        QStringList asked;
        QStringList queued;
    } rounds[] = {
        { "the first round asks for the latest", false, {},
          { "home since ", "mentions since ", "list L1 since ", "list L2 since " },
          { "home", "home", "mentions", "list L1" } },
        { "the next one for what came since", false, { "home", "list L2" },
          { "home since after-2", "mentions since after-3", "list L1 since after-4",
            "list L2 since " },
          { "home", "list L2" } },
        { "nothing new keeps every point", false, {},
          { "home since after-5", "mentions since after-3", "list L1 since after-4",
            "list L2 since after-6" },
          {} },
        { "a reset starts every timeline over", true, {},
          { "home since ", "mentions since ", "list L1 since ", "list L2 since " },
          { "home", "home", "home", "mentions", "list L1", "list L2" } },
    };
    CSeamPoller poller(m_configs, m_pIcons, Maker());
    for (const auto &round : rounds) {
        SCOPED_TRACE(round.name);
        for (const QString &timeline : round.added)
            m_pServer->Add(timeline, timeline);
        if (round.reset)
            poller.ResetSinceIds();
        poller.Poll();
        EXPECT_EQ(m_pServer->TakeAsked(), round.asked);
        EXPECT_EQ(DrainTexts(), round.queued);
    }
    // A list has its entry from its first round on, whether or not it held anything.
    EXPECT_EQ(poller.GetSinceIds().m_mapLists.keys(),
              QStringList({ QStringLiteral("L1"), QStringLiteral("L2") }));
    // Every round's service is for the account in the settings.
    ASSERT_EQ(m_pAccounts->size(), std::size(rounds));
    for (const CAccount &account : *m_pAccounts) {
        EXPECT_EQ(account.m_strName, QStringLiteral("name"));
        EXPECT_EQ(account.m_strToken, QStringLiteral("token"));
        EXPECT_EQ(account.m_strTokenSecret, QStringLiteral("token-secret"));
    }
}

// A muted post never reaches the queue, on any timeline, and is not asked for again.
TEST_F(StatusPopThreadSeamTest, MutedPostsAreNeverQueuedButPassed)
{
    CSettings::GetInstance().SetMuteRulesText(QStringLiteral("spoiler\r\n/^ad:/"));
    for (const char *text : { "hello", "a SPOILER here", "ad: buy now", "bye" })
        m_pServer->Add(QStringLiteral("home"), QLatin1String(text));
    m_pServer->Add(QStringLiteral("mentions"), QStringLiteral("spoiler for you"));
    m_pServer->Add(QStringLiteral("list L1"), QStringLiteral("listed"));
    m_pServer->Add(QStringLiteral("list L2"), QStringLiteral("ad: last"));
    CSeamPoller poller(m_configs, m_pIcons, Maker());
    poller.Poll();
    EXPECT_EQ(DrainTexts(), (QStringList { "hello", "bye", "listed" }));
    m_pServer->TakeAsked();
    poller.Poll();
    EXPECT_EQ(m_pServer->TakeAsked(),
              (QStringList { "home since after-4", "mentions since after-5",
                             "list L1 since after-6", "list L2 since after-7" }));
    EXPECT_EQ(DrainTexts(), QStringList());
}

// What the band gets, the recent posts get too, with the timeline it came from, newest first;
// a muted post neither.
TEST_F(StatusPopThreadSeamTest, QueuedPostsGoToTheRecentPostsWithTheirTimeline)
{
    CSettings::GetInstance().SetMuteRulesText(QStringLiteral("spoiler"));
    m_pServer->Add(QStringLiteral("home"), QStringLiteral("hello"));
    m_pServer->Add(QStringLiteral("home"), QStringLiteral("a spoiler"));
    m_pServer->Add(QStringLiteral("mentions"), QStringLiteral("to you"));
    m_pServer->Add(QStringLiteral("list L2"), QStringLiteral("listed"));
    const std::uint64_t before = CRecentPosts::GetInstance().GetNewestSerial();
    CSeamPoller poller(m_configs, m_pIcons, Maker());
    poller.Poll();
    QStringList recent;
    for (const CRecentPost &post : CRecentPosts::GetInstance().GetPosts()) {
        if (post.m_nSerial <= before)
            break;
        recent << QStringLiteral("%1 %2: %3")
                      .arg(static_cast<int>(post.m_timeline.m_nKind))
                      .arg(post.m_timeline.m_strListId, post.m_strText);
    }
    EXPECT_EQ(recent, (QStringList { "2 L2: listed", "1 : to you", "0 : hello" }));
    EXPECT_EQ(DrainTexts(), (QStringList { "hello", "to you", "listed" }));
}

// A pause or a refusal holds for the whole server: the timelines after the answer that asked for
// it are not asked, and the round gives it to the rhythm.
TEST_F(StatusPopThreadSeamTest, APauseOrARefusalEndsTheRound)
{
    const struct
    {
        const char *name;
        const char *timeline;
        std::int64_t waitUntil;
        bool unauthorized;
        QStringList asked;
    } cases[] = {
        { "home refuses the account", "home", 0, true, { "home since " } },
        { "mentions ask for a pause", "mentions", 5000, false,
          { "home since ", "mentions since " } },
        { "the first list asks for a pause", "list L1", 7000, false,
          { "home since ", "mentions since ", "list L1 since " } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto server = std::make_shared<CTimelineServer>();
        server->Add(QStringLiteral("home"), QStringLiteral("home"));
        server->Limit(QLatin1String(c.timeline), c.waitUntil, c.unauthorized);
        CSeamPoller poller(m_configs, m_pIcons,
                           [server](const CAppConfig &, const CAccount &) {
                               return std::make_unique<CTimelineService>(server);
                           });
        const CStatusPopThread::CRoundEnd end = poller.Poll();
        EXPECT_EQ(end.m_nWaitUntil, c.waitUntil);
        EXPECT_EQ(end.m_bUnauthorized, c.unauthorized);
        EXPECT_EQ(server->TakeAsked(), c.asked);
        DrainTexts();
    }
}

// A round fails with its first failing answer; one that asks nothing tells nothing.
TEST_F(StatusPopThreadSeamTest, ARoundFailsWithItsFirstFailure)
{
    using Kind = CPollFailure::Kind;
    const struct
    {
        const char *name;
        CSettings::CTimelines timelines;
        // Timeline -> its answer's problem; null for no answer.
        std::vector<std::pair<const char *, const char *>> broken;
        bool asked;
        CPollFailure failure;
    } cases[] = {
        { "every answer read", { true, true, { QStringLiteral("L1") } }, {}, true, {} },
        { "the mentions unanswered", { true, true, { QStringLiteral("L1") } },
          { { "mentions", nullptr } }, true, { Kind::Network, {} } },
        { "home's error comes before the list's silence",
          { true, true, { QStringLiteral("L1") } },
          { { "home", "HTTP 503, error: down" }, { "list L1", nullptr } }, true,
          { Kind::Server, QStringLiteral("HTTP 503") } },
        { "a list alone", { false, false, { QStringLiteral("L1") } },
          { { "list L1", "HTTP 502" } }, true, { Kind::Server, QStringLiteral("HTTP 502") } },
        { "no timeline chosen", { false, false, {} }, { { "home", nullptr } }, false, {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CSettings::GetInstance().SetTimelines(c.timelines);
        const auto server = std::make_shared<CTimelineServer>();
        for (const auto &[timeline, problem] : c.broken)
            server->Break(QLatin1String(timeline), problem);
        CSeamPoller poller(m_configs, m_pIcons,
                           [server](const CAppConfig &, const CAccount &) {
                               return std::make_unique<CTimelineService>(server);
                           });
        const CStatusPopThread::CRoundEnd end = poller.Poll();
        EXPECT_EQ(end.m_bAsked, c.asked);
        EXPECT_EQ(end.m_failure, c.failure);
    }
}

TEST_F(StatusPopThreadSeamTest, WithoutAConfigurationNoServiceIsAsked)
{
    const CAppConfigStore unconfigured;
    CSeamPoller poller(unconfigured, m_pIcons, Maker());
    poller.Poll();
    EXPECT_TRUE(m_pAccounts->empty());
    EXPECT_TRUE(m_pServer->TakeAsked().isEmpty());
}

// A stop while mentions are asked: what home gave is shown and its point kept; nothing of the
// mentions' late answer is, the lists are not asked, and the next start asks mentions again.
TEST_F(StatusPopThreadSeamTest, StopWhileATimelineIsAskedEndsTheRound)
{
    m_pServer->Add(QStringLiteral("home"), QStringLiteral("home"));
    m_pServer->Add(QStringLiteral("mentions"), QStringLiteral("mentions"));
    m_pServer->HoldUntilStopped(QStringLiteral("mentions"));

    CSeamPoller poller(m_configs, m_pIcons, Maker());
    poller.Start();
    QStringList asked;
    for (int i = 0; i < 10'000 && asked.size() < 2; ++i) {
        std::this_thread::sleep_for(1ms);
        asked += m_pServer->TakeAsked();
    }
    poller.Stop();
    ASSERT_FALSE(poller.IsRunning());
    asked += m_pServer->TakeAsked();
    EXPECT_EQ(asked, QStringList({ QStringLiteral("home since "), QStringLiteral("mentions since ") }));
    EXPECT_EQ(DrainTexts(), QStringList({ QStringLiteral("home") }));

    poller.Start();
    asked.clear();
    for (int i = 0; i < 10'000 && asked.size() < 4; ++i) {
        std::this_thread::sleep_for(1ms);
        asked += m_pServer->TakeAsked();
    }
    poller.Stop();
    EXPECT_EQ(asked, QStringList({ QStringLiteral("home since after-1"),
                                   QStringLiteral("mentions since "),
                                   QStringLiteral("list L1 since "),
                                   QStringLiteral("list L2 since ") }));
    EXPECT_EQ(DrainTexts(), QStringList({ QStringLiteral("mentions") }));
}

} // namespace
