// SPDX-License-Identifier: MIT
#include "app/Controller.h"
#include "DialogTest.h"
#include "display/Tweets.h"
#include "ScopedConfigHome.h"
#include "settings/Settings.h"

#include <gtest/gtest.h>

#include <memory>

using namespace DialogTest;

namespace {

using Change = CController::SettingChange;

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

    QStringList m_calls;
};

QStringList DrainQueue()
{
    QStringList texts;
    while (std::unique_ptr<CTweet> tweet = CTweets::GetInstance().Pop(true))
        texts << (tweet->m_bSystem ? QStringLiteral("system:") : QString()) + tweet->m_strText;
    return texts;
}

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
        CSettings &settings = CSettings::GetInstance();
        settings.m_strScreen.clear();
        settings.m_nVertPos = 50;
        settings.m_bHome = true;
        settings.m_bMention = false;
        settings.m_listIds.clear();
        CTweets::GetInstance().Clear();
    }

    void TearDown() override { CTweets::GetInstance().Clear(); }

    ScopedConfigHome m_configHome;
    CController m_controller;
};

TEST_F(ControllerTest, StartAndStopAnnounceEachChangeOnce)
{
    QList<bool> changed;
    QObject::connect(&m_controller, &CController::PollingChanged,
                     [&changed](bool polling) { changed << polling; });
    m_controller.Start();
    EXPECT_TRUE(m_controller.IsPolling());
    EXPECT_TRUE(m_controller.GetStatusPopThread().IsRunning());
    // The band takes ordinary lines only while polling.
    EXPECT_TRUE(m_controller.GetBand().m_bStarted);
    m_controller.Start();
    EXPECT_EQ(changed, QList<bool> { true });

    m_controller.Stop();
    EXPECT_FALSE(m_controller.IsPolling());
    EXPECT_FALSE(m_controller.GetStatusPopThread().IsRunning());
    EXPECT_FALSE(m_controller.GetBand().m_bStarted);
    m_controller.Stop();
    EXPECT_EQ(changed, QList<bool>({ true, false }));

    // Stopping every worker, as the program's end does, leaves nothing polling.
    m_controller.Start();
    m_controller.StopWorkers();
    EXPECT_FALSE(m_controller.IsPolling());
    EXPECT_FALSE(m_controller.GetStatusPopThread().IsRunning());
    EXPECT_FALSE(m_controller.GetBand().IsRunning());
}

TEST_F(ControllerTest, BandWindowGetsItsScreenBeforeItShowsAndItsPositionAfter)
{
    CSettings::GetInstance().m_strScreen = QStringLiteral("HDMI-1");
    CSettings::GetInstance().m_nVertPos = 80;
    CBandWindowRecorder window;
    m_controller.AttachBandWindow(&window);
    EXPECT_EQ(window.m_calls, QStringList({ "screen HDMI-1", "create", "vertpos 80" }));
    m_controller.DetachBandWindow(&window);
    window.m_calls.clear();
    m_controller.ApplySettings(Change::Screen | Change::VertPos);
    EXPECT_TRUE(window.m_calls.isEmpty());
}

TEST_F(ControllerTest, SettingsChangedAreCompared)
{
    const CController::CFollowedSettings base { "", 50, true, false, { "1", "2" } };
    const struct
    {
        const char *name;
        CController::CFollowedSettings after;
        CController::SettingChanges changes;
    } cases[] = {
        { "nothing", base, {} },
        { "screen", { "HDMI-1", 50, true, false, { "1", "2" } }, Change::Screen },
        { "position", { "", 0, true, false, { "1", "2" } }, Change::VertPos },
        { "home off", { "", 50, false, false, { "1", "2" } }, Change::Timelines },
        { "mentions on", { "", 50, true, true, { "1", "2" } }, Change::Timelines },
        { "a list more", { "", 50, true, false, { "1", "2", "3" } }, Change::Timelines },
        { "lists in another order", { "", 50, true, false, { "2", "1" } }, Change::Timelines },
        { "a list replaced", { "", 50, true, false, { "1", "3" } }, Change::Timelines },
        { "all at once", { "DP-2", 10, true, true, {} },
          Change::Screen | Change::VertPos | Change::Timelines },
    };
    for (const auto &c : cases)
        EXPECT_EQ(CController::Compare(base, c.after), c.changes) << c.name;
}

TEST_F(ControllerTest, AppliedSettingsReachTheBandAndTheQueue)
{
    const struct
    {
        const char *name;
        bool polling;
        CController::SettingChanges changes;
        QStringList windowCalls;
        bool queueKept;
    } cases[] = {
        { "nothing changed", true, {}, {}, true },
        { "screen", false, Change::Screen, { "screen DP-2" }, true },
        { "position", true, Change::VertPos, { "vertpos 20" }, true },
        { "timelines while polling", true, Change::Timelines, {}, false },
        { "timelines while stopped", false, Change::Timelines, {}, false },
        { "everything", true, Change::Screen | Change::VertPos | Change::Timelines,
          { "screen DP-2", "vertpos 20" }, false },
    };
    CBandWindowRecorder window;
    m_controller.AttachBandWindow(&window);
    // The band's own thread would take the lines away.
    m_controller.GetBand().Stop();
    CSettings::GetInstance().m_strScreen = QStringLiteral("DP-2");
    CSettings::GetInstance().m_nVertPos = 20;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.polling)
            m_controller.Start();
        else
            m_controller.Stop();
        window.m_calls.clear();
        DrainQueue();
        PushTweet(QStringLiteral("queued before"));

        m_controller.ApplySettings(c.changes);
        EXPECT_EQ(window.m_calls, c.windowCalls);
        EXPECT_EQ(m_controller.IsPolling(), c.polling);
        EXPECT_EQ(m_controller.GetStatusPopThread().IsRunning(), c.polling);
        // A sample line in the new look comes first whatever changed.
        QStringList expected { QStringLiteral("system:これはサンプルツイートです。") };
        if (c.queueKept)
            expected << QStringLiteral("queued before");
        EXPECT_EQ(DrainQueue(), expected);
    }
    m_controller.DetachBandWindow(&window);
}

TEST_F(ControllerTest, SystemLinesGoFirstWithTheProgramsPicture)
{
    PushTweet(QStringLiteral("ordinary"));
    m_controller.AddSystemTweet(QStringLiteral("お知らせ"));
    m_controller.AddStartedTweet(QStringLiteral("corvane"), QStringLiteral("1.2.3"));
    for (const QString &text : { QStringLiteral("corvane Ver.1.2.3 を起動しました。"),
                                 QStringLiteral("お知らせ") }) {
        // Taken even while polling is stopped.
        std::unique_ptr<CTweet> line = CTweets::GetInstance().Pop(false);
        ASSERT_NE(line, nullptr);
        EXPECT_TRUE(line->m_bSystem);
        EXPECT_EQ(line->m_strName, QStringLiteral("システム"));
        EXPECT_EQ(line->m_strText, text);
        EXPECT_FALSE(line->m_image.isNull());
    }
    EXPECT_EQ(CTweets::GetInstance().Pop(false), nullptr);
}

} // namespace
