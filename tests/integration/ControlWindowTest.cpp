// SPDX-License-Identifier: MIT
#include "app/Controller.h"
#include "display/Tweets.h"
#include "integration/SimConfig.h"
#include "settings/Settings.h"
#include "ui/LoginDlg.h"
#include "ui/resource.h"
#include "ui/SettingDlg.h"
#include "DialogTest.h"
#include "ModalDriver.h"
#include "QueuedTexts.h"
#include "ScopedConfigHome.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

using namespace DialogTest;

namespace {

// The control window against the simulator: the settings dialog's outcome decides whether the
// poller starts over and the queue is emptied.
class ControlWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pSim = std::make_unique<ApiSim>();
        ASSERT_TRUE(m_pSim->IsRunning());
        ConfigureFor(*m_pSim);
        // A home timeline of known length tells when the first poll has queued all of it.
        ASSERT_TRUE(m_pSim->ClearStatuses(QStringLiteral("home")));
        for (const char *text : { "one", "two", "three" }) {
            const QString id = m_pSim->AddStatus(QStringLiteral("home"), QString::fromLatin1(text));
            ASSERT_FALSE(id.isEmpty());
        }
        SignInToDemoAccount(*m_pSim);
        CSettings &settings = CSettings::GetInstance();
        settings.SetTimelines({ true, false, QStringList() });
        settings.SetVertPos(50);
        CTweets::GetInstance().Clear();

        m_pDlg = std::make_unique<CLoginDlg>(m_controller);
        // The band's thread would take tweets away while the test looks at the queue.
        m_controller.GetBand().Stop();
        m_pDlg->show();
    }

    void TearDown() override
    {
        EXPECT_TRUE(m_messages.m_messages.isEmpty())
            << m_messages.m_messages.join('\n').toStdString();
        if (m_pDlg != nullptr)
            m_pDlg->reject();
        m_pDlg.reset();
        CTweets::GetInstance().Clear();
    }

    QPushButton *Button(int id) { return Control<QPushButton>(m_pDlg.get(), id); }

    // Home timeline requests the simulator saw since its log was last cleared.
    QJsonArray HomeRequests()
    {
        return m_pSim->Requests(QStringLiteral("/1/statuses/home_timeline.xml"));
    }

    void StartAndWaitForFirstPoll()
    {
        Button(IDC_START)->click();
        ASSERT_TRUE(WaitUntil([&] { return !HomeRequests().isEmpty(); }));
        // The poll's statuses are queued once the answer is read.
        ASSERT_TRUE(WaitUntil([&] { return CountQueued(false) == HomeStatuses; }));
    }

    int CountQueued(bool withSystem = true)
    {
        // Counting means taking; put everything back in order.
        std::vector<std::unique_ptr<CTweet>> tweets;
        while (std::unique_ptr<CTweet> tweet = CTweets::GetInstance().Pop(true))
            tweets.push_back(std::move(tweet));
        int count = 0;
        for (auto &tweet : tweets) {
            count += withSystem || !tweet->m_bSystem;
            CTweets::GetInstance().Push(std::move(tweet));
        }
        return count;
    }

    // Opens the settings through its button; act decides how the dialog ends.
    void RunSettings(const std::function<void(CSettingDlg *)> &act)
    {
        bool acted = false;
        // The dialog fills its timeline list after it has shown.
        WhenModalShows<CSettingDlg>(
            [&](CSettingDlg *dlg) {
                acted = true;
                act(dlg);
            },
            [](CSettingDlg *dlg) { return dlg->m_list->count() >= 2; });
        Button(IDC_SETTING)->click();
        EXPECT_TRUE(acted);
    }

    ScopedConfigHome m_configHome;
    MessageRecorder m_messages;
    std::unique_ptr<ApiSim> m_pSim;
    CController m_controller { CSettings::GetInstance() };
    std::unique_ptr<CLoginDlg> m_pDlg;
    static constexpr int HomeStatuses = 3;
};

TEST_F(ControlWindowTest, SettingsConfirmedUnchangedKeepPollerAndQueue)
{
    StartAndWaitForFirstPoll();
    ASSERT_TRUE(m_pSim->ClearLog());
    const int queued = CountQueued();

    RunSettings([](CSettingDlg *dlg) { Control<QPushButton>(dlg, IDOK)->click(); });

    EXPECT_TRUE(m_controller.GetStatusPopThread().IsRunning());
    // A restart would poll again within a moment; the next regular poll is a minute away.
    WaitWhileNothingHappens(500);
    EXPECT_TRUE(HomeRequests().isEmpty());
    const QStringList texts = DrainQueue();
    ASSERT_EQ(texts.size(), queued + 1);
    EXPECT_EQ(texts.first(), QStringLiteral("system:これはサンプルツイートです。"));
}

TEST_F(ControlWindowTest, ListAddedRestartsPollerAndEmptiesQueue)
{
    for (const bool polling : { true, false }) {
        SCOPED_TRACE(polling ? "polling" : "stopped");
        if (m_controller.IsPolling() != polling)
            Button(polling ? IDC_START : IDC_STOP)->click();
        if (polling)
            StartAndWaitForFirstPoll();
        {
            // Saved, as the program always does: the dialog's save then announces the list.
            CSettings::CTimelines timelines = CSettings::GetInstance().GetTimelines();
            timelines.m_listIds = QStringList();
            CSettings::GetInstance().SetTimelines(timelines);
            CSettings::GetInstance().Serialize(true);
        }
        ASSERT_TRUE(m_pSim->ClearLog());
        auto marker = std::make_unique<CTweet>();
        marker->m_strText = QStringLiteral("queued before");
        CTweets::GetInstance().Push(std::move(marker));

        QString listId;
        RunSettings([&](CSettingDlg *dlg) {
            for (int i = 0; i < dlg->m_items.size(); ++i) {
                if (dlg->m_items[i].m_nType == CSettingDlg::TypeList) {
                    listId = dlg->m_items[i].m_strId;
                    dlg->m_list->item(i)->setCheckState(Qt::Checked);
                    break;
                }
            }
            Control<QPushButton>(dlg, IDOK)->click();
        });
        ASSERT_FALSE(listId.isEmpty());
        EXPECT_EQ(CSettings::GetInstance().GetTimelines().m_listIds, QStringList { listId });

        // The sample tweet comes first, and nothing queued before the change is left.
        std::unique_ptr<CTweet> first = CTweets::GetInstance().Pop(false);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->m_strText, QStringLiteral("これはサンプルツイートです。"));
        EXPECT_FALSE(DrainQueue().contains(QStringLiteral("queued before")));
        EXPECT_EQ(m_controller.GetStatusPopThread().IsRunning(), polling);

        if (polling) {
            // Started over: every timeline is asked again without a since_id.
            const QString listPath = QStringLiteral("/1/%1/lists/%2/statuses.xml")
                                         .arg(m_pSim->ScreenName(), listId);
            ASSERT_TRUE(WaitUntil([&] { return !m_pSim->Requests(listPath).isEmpty(); }));
            const QJsonArray home = HomeRequests();
            ASSERT_EQ(home.size(), 1);
            EXPECT_FALSE(home[0].toObject().value(QLatin1String("query")).toObject().contains(
                QLatin1String("since_id")));
            Button(IDC_STOP)->click();
        } else {
            WaitWhileNothingHappens(300);
            EXPECT_TRUE(HomeRequests().isEmpty());
        }
    }
}

TEST_F(ControlWindowTest, SettingsCancelledChangeNothing)
{
    StartAndWaitForFirstPoll();
    ASSERT_TRUE(m_pSim->ClearLog());
    const int queued = CountQueued();
    const int vertPos = CSettings::GetInstance().GetVertPos();

    RunSettings([](CSettingDlg *dlg) {
        dlg->m_list->item(1)->setCheckState(Qt::Checked);
        Control<QPushButton>(dlg, IDCANCEL)->click();
    });

    EXPECT_FALSE(CSettings::GetInstance().GetTimelines().m_bMention);
    EXPECT_EQ(CSettings::GetInstance().GetVertPos(), vertPos);
    EXPECT_TRUE(m_controller.GetStatusPopThread().IsRunning());
    WaitWhileNothingHappens(500);
    EXPECT_TRUE(HomeRequests().isEmpty());
    const QStringList texts = DrainQueue();
    EXPECT_EQ(texts.size(), queued);
    EXPECT_FALSE(texts.contains(QStringLiteral("system:これはサンプルツイートです。")));
}

} // namespace
