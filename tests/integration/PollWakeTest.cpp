// SPDX-License-Identifier: MIT
#include "DialogTest.h"
#include "PrivateSystemBus.h"
#include "ScopedConfigHome.h"
#include "ScopedEnvironment.h"
#include "app/Controller.h"
#include "display/Tweets.h"
#include "integration/SimConfig.h"
#include "settings/Settings.h"
#include "ui/LoginDlg.h"
#include "ui/resource.h"

#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace DialogTest;

namespace {

// The poller against the simulator, with a system bus of the test's own: a resume from sleep or
// the network's return polls at once instead of at the poller's minute.
class PollWakeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_sim.IsRunning());
        ASSERT_TRUE(m_bus.IsRunning());
        ConfigureFor(m_sim);
        SignInToDemoAccount(m_sim);
        CSettings::GetInstance().SetTimelines({ true, false, QStringList() });
        CTweets::GetInstance().Clear();
        const QByteArray address = m_bus.Address().toUtf8();
        m_pEnvironment = std::make_unique<ScopedEnvironment>(
            std::initializer_list<std::pair<const char *, const char *>> {
                { CWakeListener::BusAddressVariable, address.constData() } });
        m_pController = std::make_unique<CController>(CSettings::GetInstance());
    }

    void TearDown() override
    {
        m_pController.reset();
        CTweets::GetInstance().Clear();
    }

    bool HomeAsked()
    {
        return !m_sim.Requests(QStringLiteral("/1/statuses/home_timeline.xml")).isEmpty();
    }

    void Resume()
    {
        EXPECT_TRUE(m_bus.SendPrepareForSleep(true));
        EXPECT_TRUE(m_bus.SendPrepareForSleep(false));
    }

    ScopedConfigHome m_configHome;
    MessageRecorder m_messages;
    ApiSim m_sim;
    PrivateSystemBus m_bus;
    std::unique_ptr<ScopedEnvironment> m_pEnvironment;
    std::unique_ptr<CController> m_pController;
};

// Well within the poller's minute after its first poll, each wake brings the next one.
TEST_F(PollWakeTest, AResumeOrTheNetworkBackPollsAtOnce)
{
    const struct
    {
        const char *name;
        std::function<void()> wake;
    } cases[] = {
        { "the system resumed", [&] { Resume(); } },
        { "the network came back",
            [&] {
                // What Qt sends as the network goes and comes back.
                CWakeListener &listener = m_pController->GetWakeListener();
                listener.OnReachabilityChanged(QNetworkInformation::Reachability::Disconnected);
                listener.OnReachabilityChanged(QNetworkInformation::Reachability::Online);
            } },
    };
    m_pController->Start();
    ASSERT_TRUE(WaitUntil([&] { return HomeAsked(); }));
    for (const auto &c : cases) {
        ASSERT_TRUE(m_sim.ClearLog());
        c.wake();
        EXPECT_TRUE(WaitUntil([&] { return HomeAsked(); }, 15'000)) << c.name;
    }
    m_pController->Stop();
}

// The control window's status line and the tray icon's tooltip follow each poll: its failure and
// why, and the time of the last success.
TEST_F(PollWakeTest, TheControlWindowShowsHowThePollingGoes)
{
    auto dlg = std::make_unique<CLoginDlg>(*m_pController);
    m_pController->GetBand().Stop();
    dlg->show();
    auto *label = Control<QLabel>(dlg.get(), IDC_POLL_HEALTH);
    EXPECT_EQ(label->text(), QString());

    const QRegularExpression succeeded(QStringLiteral("^(\\d\\d:\\d\\d) に取得しました$"));
    Control<QPushButton>(dlg.get(), IDC_START)->click();
    ASSERT_TRUE(WaitUntil([&] { return succeeded.match(label->text()).hasMatch(); }))
        << label->text().toStdString();
    const QString lastSuccess = succeeded.match(label->text()).captured(1);
    // The tooltip's line under the program's name, above the lines waiting.
    EXPECT_TRUE(WaitUntil([&] {
        return dlg->GetTrayIcon()->toolTip().split(u'\n').mid(0, 2)
            == QStringList({ CLoginDlg::GetAppName(), label->text() });
    })) << dlg->GetTrayIcon()->toolTip().toStdString();

    const struct
    {
        const char *name;
        const char *fault;
        QJsonObject parameters;
        QString text;
    } cases[] = {
        { "no answer", "close_after", { { "bytes", 0 } },
            QStringLiteral("取得できません: ネットワーク (応答なし)、最後の成功 ") + lastSuccess },
        { "an error status", "status", { { "status", 503 }, { "body", "Service Unavailable" } },
            QStringLiteral("取得できません: サーバーのエラー") },
    };
    for (const auto &c : cases) {
        ASSERT_TRUE(m_sim.ClearFaults());
        ASSERT_GE(m_sim.SetFault(QStringLiteral("/1/statuses/home_timeline.xml"),
                      QLatin1String(c.fault), c.parameters),
            0);
        Resume();
        EXPECT_TRUE(WaitUntil([&] { return label->text().startsWith(c.text); }, 15'000))
            << c.name << ": " << label->text().toStdString();
        EXPECT_TRUE(label->text().endsWith(QStringLiteral("最後の成功 ") + lastSuccess))
            << c.name << ": " << label->text().toStdString();
        EXPECT_TRUE(dlg->GetTrayIcon()->toolTip().contains(label->text())) << c.name;
    }

    // Answers again: the failure is gone.
    ASSERT_TRUE(m_sim.ClearFaults());
    Resume();
    EXPECT_TRUE(WaitUntil([&] { return succeeded.match(label->text()).hasMatch(); }, 15'000))
        << label->text().toStdString();
    dlg->reject();
}

} // namespace
