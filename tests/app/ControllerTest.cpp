// SPDX-License-Identifier: MIT
#include "app/Controller.h"
#include "DialogTest.h"
#include "display/Tweets.h"
#include "QueuedTexts.h"
#include "SilentService.h"
#include "ScopedConfigHome.h"
#include "settings/AppConfigStore.h"
#include "settings/Settings.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

using namespace DialogTest;

namespace {

// The band's window as far as the controller reaches it.
class CBandWindowRecorder : public CController::CBandWindow
{
public:
    void SetScreenName(const QString &name) override
    {
        m_calls << QStringLiteral("screen ") + name;
    }
    void SetVertPos(int percent) override { m_calls << QStringLiteral("vertpos %1").arg(percent); }
    bool Create() override
    {
        m_calls << QStringLiteral("create");
        return true;
    }
    void SetBandFont(const CBandFont &font) override
    {
        m_calls << QStringLiteral("font %1 %2 %3").arg(font.m_strFamily).arg(font.m_nSize).arg(
            font.m_nOutline);
    }
    // A bool passes through arg as a number, hence "hidden 1" and "hidden 0" in the expected
    // lists.
    void SetHidden(bool hidden) override { m_calls << QStringLiteral("hidden %1").arg(hidden); }

    // One list for all the methods, so a single comparison checks the order of the calls, their
    // arguments and that nothing else was called. Tests clear it before a step to see that step's
    // calls alone.
    QStringList m_calls;
};

// Puts an ordinary line into the queue without a poller. The queue takes ownership of the tweet.
void PushTweet(const QString &text)
{
    auto tweet = std::make_unique<CTweet>();
    tweet->m_strText = text;
    CTweets::GetInstance().Push(std::move(tweet));
}

class ControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // No application configuration: the poller's requests fail at once and quietly.
        for (const char *name : { "CORVANE_API_BASE", "CORVANE_CONSUMER_KEY",
                                  "CORVANE_CONSUMER_SECRET" })
            qunsetenv(name);
        // The queue is one for the whole process. Lines left by an earlier test would upset the
        // exact comparisons made with DrainQueue.
        CTweets::GetInstance().Clear();
    }

    void TearDown() override { CTweets::GetInstance().Clear(); }

    ScopedConfigHome m_configHome;
    // A file of its own, so a save announces what the test changed and nothing else.
    QTemporaryDir m_folder;
    CSettings m_settings { m_folder.filePath(QStringLiteral("Setting.ini")) };
    // Declared last and so destroyed first: it listens to m_settings, whose file lies in m_folder,
    // and both must outlive it.
    CController m_controller { m_settings };
};

TEST_F(ControllerTest, StartAndStopAnnounceEachChangeOnce)
{
    // A lambda connected without a receiver object runs directly in the emitting thread, so no
    // event loop is needed for the list to fill.
    QList<bool> changed;
    QObject::connect(&m_controller, &CController::PollingChanged,
                     [&changed](bool polling) { changed << polling; });
    m_controller.Start();
    EXPECT_TRUE(m_controller.IsPolling());
    EXPECT_TRUE(m_controller.GetStatusPopThread().IsRunning());
    // The band takes ordinary lines only while polling.
    EXPECT_TRUE(m_controller.GetBand().IsStarted());
    // A second Start while polling must pass silently: the list still holds the single true.
    m_controller.Start();
    EXPECT_EQ(changed, QList<bool> { true });

    m_controller.Stop();
    EXPECT_FALSE(m_controller.IsPolling());
    EXPECT_FALSE(m_controller.GetStatusPopThread().IsRunning());
    EXPECT_FALSE(m_controller.GetBand().IsStarted());
    m_controller.Stop();
    EXPECT_EQ(changed, QList<bool>({ true, false }));

    // Stopping every worker, as the program's end does, leaves nothing polling.
    m_controller.Start();
    // This asks for more than the checks after Stop: the band's thread itself must have ended,
    // which is IsRunning, whereas IsStarted only tells whether ordinary lines are taken.
    m_controller.StopWorkers();
    EXPECT_FALSE(m_controller.IsPolling());
    EXPECT_FALSE(m_controller.GetStatusPopThread().IsRunning());
    EXPECT_FALSE(m_controller.GetBand().IsRunning());
}

TEST_F(ControllerTest, BandWindowGetsItsScreenBeforeItShowsAndItsPositionAfter)
{
    // Set before the window is attached and without a save, so the values must be read from the
    // settings on attaching and not come from an announcement.
    m_settings.SetScreen(QStringLiteral("HDMI-1"));
    m_settings.SetVertPos(80);
    CBandWindowRecorder window;
    m_controller.AttachBandWindow(&window);
    // If the screen were named after create, the window could first show on another monitor. There
    // is no "hidden" line because the band is not hidden; a hidden one adds it, as a later test
    // checks.
    EXPECT_EQ(window.m_calls, QStringList({ "screen HDMI-1", "create", "vertpos 80" }));
    m_controller.DetachBandWindow(&window);
    window.m_calls.clear();
    m_settings.SetScreen(QStringLiteral("DP-1"));
    m_settings.SetVertPos(10);
    // Both values differ from before, so a window still attached would get two calls. After
    // detaching, the controller must not use the pointer again, as its owner may destroy the
    // window.
    m_settings.Serialize(true);
    EXPECT_TRUE(window.m_calls.isEmpty());
}

// Nothing but the settings' announcement tells the workers: no dialog is involved.
TEST_F(ControllerTest, SavedSettingsReachTheBandAndThePollerByTheirAnnouncement)
{
    const QString rules = QStringLiteral("news=#ff0000");
    // The settings carry over from case to case, so each change has to differ from what the cases
    // before it left, or there would be nothing to announce. queueKept is false exactly where the
    // timelines change, polling or not: lines waiting from the old selection are dropped, while a
    // new account name, font or mute rule leaves them in place.
    const struct
    {
        const char *name;
        bool polling;
        std::function<void(CSettings &)> change;
        QStringList windowCalls;
        bool queueKept;
    } cases[] = {
        { "nothing changed", true, [](CSettings &) {}, {}, true },
        { "screen", false, [](CSettings &s) { s.SetScreen("DP-2"); }, { "screen DP-2" }, true },
        { "position", true, [](CSettings &s) { s.SetVertPos(20); }, { "vertpos 20" }, true },
        { "keyword rule", true, [&](CSettings &s) { s.SetKeywordColorsText(rules); }, {}, true },
        { "timelines while polling", true,
          [](CSettings &s) { s.SetTimelines({ true, true, {} }); }, {}, false },
        { "timelines while stopped", false,
          [](CSettings &s) { s.SetTimelines({ true, false, { "7" } }); }, {}, false },
        { "account only", true, [](CSettings &s) { s.SetScreenName("someone"); }, {}, true },
        { "font", true, [](CSettings &s) { s.SetBandFont({ "Serif", 30, 4 }); },
          { "font Serif 30 4" }, true },
        { "speed", true, [](CSettings &s) { s.SetSpeed(150); }, {}, true },
        { "mute rules", true, [](CSettings &s) { s.SetMuteRulesText("spoiler"); }, {}, true },
        { "everything", true,
          [](CSettings &s) {
              s.SetScreen("HDMI-3");
              s.SetVertPos(90);
              s.SetTimelines({ false, true, {} });
          },
          { "screen HDMI-3", "vertpos 90" }, false },
    };
    CBandWindowRecorder window;
    m_controller.AttachBandWindow(&window);
    // The band's own thread would take the lines away.
    m_controller.GetBand().Stop();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.polling)
            m_controller.Start();
        else
            m_controller.Stop();
        // Emptied only after Start or Stop, so that whatever those caused is not taken for an
        // effect of the save.
        window.m_calls.clear();
        DrainQueue();
        // A probe: it is still there after the save unless the queue was cleared.
        PushTweet(QStringLiteral("queued before"));

        c.change(m_settings);
        m_settings.Serialize(true);
        EXPECT_EQ(window.m_calls, c.windowCalls);
        // A save leaves polling as it was. Even new timelines neither start a stopped poller nor
        // leave a running one stopped.
        EXPECT_EQ(m_controller.IsPolling(), c.polling);
        EXPECT_EQ(m_controller.GetStatusPopThread().IsRunning(), c.polling);
        EXPECT_EQ(DrainQueue(),
                  c.queueKept ? QStringList { QStringLiteral("queued before") } : QStringList());
    }
    // The rules reach the band as a value of its own.
    EXPECT_EQ(m_controller.GetBand().GetRenderer().GetKeywordColors(),
              CKeywordColors::Parse(rules));
    // Still 150 although two later saves changed other settings.
    EXPECT_EQ(m_controller.GetBand().GetRenderer().GetSpeed(), 150);
    m_controller.DetachBandWindow(&window);
}

TEST_F(ControllerTest, FontReachesTheBandWithoutAWindow)
{
    // No window is attached here, so the font must reach the renderer by a way of its own and not
    // through the window's SetBandFont.
    const CBandFont font { QStringLiteral("Serif"), 40, 0 };
    m_settings.SetBandFont(font);
    m_settings.Serialize(true);
    EXPECT_EQ(m_controller.GetBand().GetRenderer().GetSpriteBuilder().GetFont(), font);
}

TEST_F(ControllerTest, SystemLinesGoFirstWithTheProgramsPicture)
{
    PushTweet(QStringLiteral("ordinary"));
    m_controller.AddSystemTweet(QStringLiteral("お知らせ"));
    m_controller.AddStartedTweet(QStringLiteral("corvane"), QStringLiteral("1.2.3"));
    m_controller.AddSampleTweet();
    // System lines come out newest first: the sample, added last, leads, and the notice added
    // first comes last. All of them overtake the ordinary line, which was queued before them.
    for (const QString &text : { QStringLiteral("これはサンプルツイートです。"),
                                 QStringLiteral("corvane Ver.1.2.3 を起動しました。"),
                                 QStringLiteral("お知らせ") }) {
        // Taken even while polling is stopped.
        std::unique_ptr<CTweet> line = CTweets::GetInstance().Pop(false);
        ASSERT_NE(line, nullptr);
        EXPECT_TRUE(line->m_bSystem);
        EXPECT_EQ(line->m_strName, QStringLiteral("システム"));
        EXPECT_EQ(line->m_strText, text);
        EXPECT_FALSE(line->m_image.isNull());
    }
    // Null does not mean an empty queue here: "ordinary" is still waiting, but Pop(false) hands
    // out system lines only.
    EXPECT_EQ(CTweets::GetInstance().Pop(false), nullptr);
}

// A server that no longer takes the account's token.
class CRefusingService : public CSilentService
{
public:
    // Answered and unauthorized together mean that the server was reached and turned the account
    // down, as opposed to a request that got no reply.
    CNewPosts FetchNewPosts(const std::atomic<bool> &, const CTimeline &, const QString &) override
    {
        CNewPosts posts;
        posts.m_bAnswered = true;
        posts.m_bUnauthorized = true;
        return posts;
    }
};

TEST_F(ControllerTest, ARefusedAccountStopsPollingAndSaysSo)
{
    CAppConfigStore &configs = CAppConfigStore::GetInstance();
    // The store is shared by the whole process. Holding the old configuration through its
    // shared_ptr keeps it valid after Set replaces it, so that it can be put back at the end.
    const std::shared_ptr<const CAppConfig> previous = configs.Get();
    CAppConfig config;
    ASSERT_TRUE(config.Assign("http://127.0.0.1:9", "1", "key", "secret"));
    configs.Set(config);
    {
        CSettings &settings = CSettings::GetInstance();
        std::lock_guard guard(settings);
        // At least one timeline is selected, so that the round has something to fetch and the
        // refusal can come up.
        settings.SetTimelines({ true, false, {} });
    }

    // The factory supplies the service in place of a real one, so polling sends nothing to the
    // configured address.
    CController controller(m_settings, [](const CAppConfig &, const CAccount &) {
        return std::make_unique<CRefusingService>();
    });
    QList<bool> changed;
    QObject::connect(&controller, &CController::PollingChanged,
                     [&changed](bool polling) { changed << polling; });
    controller.Start();
    // Waits for the poller to end by itself, giving up after 10'000 pauses of at least a
    // millisecond, about ten seconds or somewhat more.
    for (int i = 0; i < 10'000 && controller.GetStatusPopThread().IsRunning(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The poller's thread has ended, but the controller hears of it through an event posted to
    // this thread, where no event loop runs. Without this call it would still count as polling and
    // the final false would be missing from the list.
    QCoreApplication::sendPostedEvents(&controller);
    configs.Set(*previous);

    EXPECT_FALSE(controller.IsPolling());
    EXPECT_FALSE(controller.GetBand().IsStarted());
    EXPECT_EQ(changed, QList<bool>({ true, false }));
    // The user gets exactly one line. Its "system:" prefix comes from DrainQueue and shows that
    // the message was queued as a system line, which is taken even though polling has stopped.
    EXPECT_EQ(DrainQueue(),
              QStringList { QStringLiteral("system:サーバがアカウントの認証を受け付けなくなったため、"
                                           "取得を停止しました。「アカウントを認証する」でもう一度"
                                           "認証 (サインイン) してください。") });
}

// A server whose session rotated its pair during the round.
class CRenewingService : public CSilentService
{
public:
    // roundEnded is set once the round is over with this service; meanwhile is what the user
    // does during it.
    CRenewingService(std::shared_ptr<std::atomic<bool>> roundEnded, std::function<void()> meanwhile)
        : m_pRoundEnded(std::move(roundEnded)), m_fnMeanwhile(std::move(meanwhile))
    {
    }
    // The service is destroyed once the round is done with it, so the destructor is the signal the
    // test waits for. RenewedAccount must have been asked before that.
    ~CRenewingService() override { *m_pRoundEnded = true; }
    CNewPosts FetchNewPosts(const std::atomic<bool> &, const CTimeline &, const QString &) override
    {
        // Calling an empty std::function throws, and the first two cases pass none.
        if (m_fnMeanwhile)
            m_fnMeanwhile();
        CNewPosts posts;
        posts.m_bAnswered = true;
        return posts;
    }
    // Reports a new pair whatever has happened to the stored account meanwhile; whether the pair
    // may still be stored is for the controller to decide.
    std::optional<CAccount> RenewedAccount() const override
    {
        return CAccount { QStringLiteral("alice.example.com"), QStringLiteral("access-2"),
                          QStringLiteral("refresh-2") };
    }

private:
    const std::shared_ptr<std::atomic<bool>> m_pRoundEnded;
    const std::function<void()> m_fnMeanwhile;
};

TEST_F(ControllerTest, ARenewedPairIsStoredOnlyWhileTheAccountIsTheOneRenewed)
{
    CAppConfigStore &configs = CAppConfigStore::GetInstance();
    const std::shared_ptr<const CAppConfig> previous = configs.Get();
    CAppConfig config;
    ASSERT_TRUE(config.Assign("http://127.0.0.1:9", "", "", "", CAppConfig::KindBluesky));
    configs.Set(config);
    CSettings &settings = CSettings::GetInstance();
    const auto signInAgain = [&settings] {
        // Called from FetchNewPosts in the middle of a round. Token and secret change under one
        // lock, so that another thread which locks the settings cannot see half of the new pair.
        std::lock_guard guard(settings);
        settings.SetOAuthToken(QStringLiteral("access-other"));
        settings.SetOAuthTokenSecret(QStringLiteral("refresh-other"));
    };
    const struct
    {
        const char *name;
        // What the user does while the round runs.
        std::function<void()> meanwhile;
        // Stop at once rather than let the posted renewal arrive.
        bool stop;
        // The token secret expected at the end: "refresh-2" if the renewed pair was stored,
        // "refresh-other" if the new sign-in survived.
        const char *stored;
    } cases[] = {
        { "handed over while polling", {}, false, "refresh-2" },
        { "a stop does not drop it", {}, true, "refresh-2" },
        { "signed in anew meanwhile", signInAgain, false, "refresh-other" },
        { "signed in anew, then stopped", signInAgain, true, "refresh-other" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        {
            // Each case starts from the same pair, since the one before left another in the shared
            // settings. The renewal belongs to "refresh-1"; once signInAgain has replaced that,
            // storing "refresh-2" would undo the user's new sign-in.
            std::lock_guard guard(settings);
            settings.SetTimelines({ true, false, {} });
            settings.SetScreenName(QStringLiteral("alice.example.com"));
            settings.SetOAuthToken(QStringLiteral("access-1"));
            settings.SetOAuthTokenSecret(QStringLiteral("refresh-1"));
        }
        // Owned by both the test and the service, so the flag lives as long as the later of the
        // two, whichever thread destroys the service.
        const auto roundEnded = std::make_shared<std::atomic<bool>>(false);
        // Captures roundEnded and c by reference. Both outlive the controller, which is created
        // after them in the same loop turn and so destroyed before them.
        CController controller(m_settings, [&](const CAppConfig &, const CAccount &) {
            return std::make_unique<CRenewingService>(roundEnded, c.meanwhile);
        });
        controller.Start();
        for (int i = 0; i < 10'000 && !*roundEnded; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(*roundEnded);
        // The renewal can arrive in two ways. Delivering the posted events is what a running event
        // loop would do; in the other cases none are delivered here, so Stop itself must see to a
        // renewal that is still on its way.
        if (c.stop)
            controller.Stop();
        else
            QCoreApplication::sendPostedEvents(&controller);
        EXPECT_EQ(settings.GetOAuthTokenSecret(), QLatin1String(c.stored));
        // Token and secret must come from the same pair: "access-2" goes with "refresh-2", and
        // "access-other" with "refresh-other".
        EXPECT_EQ(settings.GetOAuthToken().endsWith(QLatin1String("-2")),
                  QLatin1String(c.stored) == QLatin1String("refresh-2"));
        // Ends polling where the case has not done so; after an earlier Stop it changes nothing.
        controller.Stop();
    }
    // Later tests in this process would otherwise find the Bluesky configuration.
    configs.Set(*previous);
}

} // namespace

// Pausing and hiding are the controller's: the band's loop stops drawing while either holds, the
// window hears only of hiding, and each change is announced once.
TEST_F(ControllerTest, PauseAndHideHoldTheBandAndOnlyHidingReachesTheWindow)
{
    CBandWindowRecorder window;
    m_controller.AttachBandWindow(&window);
    m_controller.GetBand().Stop();
    int announced = 0;
    QObject::connect(&m_controller, &CController::BandStateChanged, [&] { ++announced; });
    // The steps build on each other, so their order matters. After "hide while paused" both states
    // hold; "go on while hidden" lifts only the pause, so the renderer is still held, and only
    // "show" lets it go on. A step that sets what already holds expects no window call and 0
    // announcements.
    const struct
    {
        const char *name;
        std::function<void(CController &)> change;
        bool paused;
        bool hidden;
        QStringList windowCalls;
        int announcements;
    } steps[] = {
        { "pause", [](CController &c) { c.SetBandPaused(true); }, true, false, {}, 1 },
        { "pause again", [](CController &c) { c.SetBandPaused(true); }, true, false, {}, 0 },
        { "hide while paused", [](CController &c) { c.SetBandHidden(true); }, true, true,
          { "hidden 1" }, 1 },
        { "go on while hidden", [](CController &c) { c.SetBandPaused(false); }, false, true, {},
          1 },
        { "show", [](CController &c) { c.SetBandHidden(false); }, false, false, { "hidden 0" },
          1 },
        { "show again", [](CController &c) { c.SetBandHidden(false); }, false, false, {}, 0 },
        { "hide alone", [](CController &c) { c.SetBandHidden(true); }, false, true,
          { "hidden 1" }, 1 },
        { "show alone", [](CController &c) { c.SetBandHidden(false); }, false, false,
          { "hidden 0" }, 1 },
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        window.m_calls.clear();
        // Counted anew for each step, so a missing announcement cannot be covered by an extra one
        // elsewhere.
        announced = 0;
        step.change(m_controller);
        EXPECT_EQ(m_controller.IsBandPaused(), step.paused);
        EXPECT_EQ(m_controller.IsBandHidden(), step.hidden);
        EXPECT_EQ(m_controller.GetBand().GetRenderer().IsHeld(), step.paused || step.hidden);
        EXPECT_EQ(window.m_calls, step.windowCalls);
        EXPECT_EQ(announced, step.announcements);
    }
    // A window attached while the band is hidden stays hidden.
    m_controller.DetachBandWindow(&window);
    // Hidden while no window is attached: the controller has to remember it and pass it on to the
    // next window.
    m_controller.SetBandHidden(true);
    CBandWindowRecorder later;
    m_controller.AttachBandWindow(&later);
    // Only the presence of the call is checked, not its place among the others that attaching
    // makes.
    EXPECT_TRUE(later.m_calls.contains(QStringLiteral("hidden 1")));
    m_controller.GetBand().Stop();
    m_controller.DetachBandWindow(&later);
}

TEST_F(ControllerTest, TheTooltipSaysWhetherTheBandIsPausedOrHidden)
{
    // Both states can hold at once. Each then gets a line of its own, the pause first; with
    // neither, the text is empty.
    const struct
    {
        bool paused;
        bool hidden;
        QString text;
    } cases[] = {
        { false, false, QString() },
        { true, false, QStringLiteral("帯は止まっています") },
        { false, true, QStringLiteral("帯は隠れています") },
        { true, true, QStringLiteral("帯は止まっています\n帯は隠れています") },
    };
    for (const auto &c : cases)
        EXPECT_EQ(CController::DescribeBand(c.paused, c.hidden), c.text)
            << c.paused << " " << c.hidden;
}
