// SPDX-License-Identifier: MIT
#include "display/SpriteBuilder.h"
#include "display/Tweets.h"
#include "integration/ApiSim.h"
#include "integration/PollerAccess.h"
#include "integration/SimConfig.h"
#include "QtPrinters.h"
#include "service/Icons.h"
#include "service/StatusPopThread.h"
#include "settings/AppConfigStore.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <memory>
#include <mutex>

namespace {

// The client against a server that answers as GNU social does: paths under /api without the
// version segment, list timelines wrapped and answered in full whatever the since_id.
class GnuSocialTest : public ::testing::Test
{
protected:
    // Statuses and log are cleared after the configuration is set, so the tests see just the texts
    // they add and the requests they cause.
    void SetUp() override
    {
        ASSERT_TRUE(m_sim.IsRunning()) << m_sim.Output().toStdString();
        ConfigureFor(m_sim);
        ASSERT_TRUE(m_sim.ClearStatuses());
        ASSERT_TRUE(m_sim.ClearLog());
        CTweets::GetInstance().Clear();
    }

    void TearDown() override { CTweets::GetInstance().Clear(); }

    // One status by a user of this test process; its id.
    QString AddText(const QString &timeline, const QString &text)
    {
        const QJsonObject user { { "id", QStringLiteral("200") },
            { "screen_name", QStringLiteral("poster") } };
        const QStringList ids = m_sim.AddStatuses(
            timeline, QJsonArray { QJsonObject { { "text", text }, { "user", user } } });
        // Empty unless exactly one id came back. GoogleTest's ASSERT macros cannot be used in a
        // function that returns a value, so callers check for an empty id.
        return ids.size() == 1 ? ids.first() : QString();
    }

    ApiSim m_sim { ApiSim::Flavour::GnuSocial };
    // The poller's icon cache, as the controller gives it one.
    const std::shared_ptr<CIcons> m_pIcons = std::make_shared<CIcons>(CSpriteBuilder::IconWidth);
};

} // namespace

// One poller runs three rounds. The server repeats the whole list each time, so the client itself
// must drop the statuses it has already shown.
TEST_F(GnuSocialTest, PollsUnderApiWithoutSegmentAndShowsEachStatusOnce)
{
    const QString list = QStringLiteral("40100001");
    {
        CSettings &settings = CSettings::GetInstance();
        // The surrounding block releases the lock before the poller is created and run.
        std::lock_guard guard(settings);
        settings.SetTimelines({ true, true, QStringList { list } });
        SignInToDemoAccount(m_sim);
    }
    const QString listTimeline = QStringLiteral("list:") + list;
    // The text has characters that XML must escape; the first round expects them back unescaped.
    ASSERT_FALSE(AddText("home", QStringLiteral("home <1> & \"q\"")).isEmpty());
    ASSERT_FALSE(AddText("mentions", QStringLiteral("mention 1")).isEmpty());
    ASSERT_FALSE(AddText(listTimeline, QStringLiteral("list 1")).isEmpty());
    // The id of "list 2" is what the later rounds must send as since_id.
    const QString listNewest = AddText(listTimeline, QStringLiteral("list 2"));
    ASSERT_FALSE(listNewest.isEmpty());
    // In the order the poll asks for them, since requests are compared by index.
    const QStringList paths = {
        QStringLiteral("/api/statuses/home_timeline.xml"),
        QStringLiteral("/api/statuses/mentions.xml"),
        QStringLiteral("/api/%1/lists/%2/statuses.xml").arg(m_sim.ScreenName(), list),
    };

    // Lives across the rounds because its memory of seen statuses is what they test.
    CPoller poller(CAppConfigStore::GetInstance(), m_pIcons);
    const struct
    {
        const char *name;
        QString added; // a new status of the list before the poll
        QStringList queued;
        // The newest id known before the poll. In the last round it is still that of "list 2", as
        // "list 3" is only learned from that poll's answer.
        QString listSinceId;
    } rounds[] = {
        { "first poll", QString(),
            { QStringLiteral("home <1> & \"q\""), QStringLiteral("mention 1"),
                QStringLiteral("list 1"), QStringLiteral("list 2") },
            QString() },
        { "the list answered again in full", QString(), {}, listNewest },
        { "one new status of the list among the old ones", QStringLiteral("list 3"),
            { QStringLiteral("list 3") }, listNewest },
    };
    for (const auto &round : rounds) {
        SCOPED_TRACE(round.name);
        ASSERT_TRUE(m_sim.ClearLog());
        if (!round.added.isEmpty()) {
            ASSERT_FALSE(AddText(listTimeline, round.added).isEmpty());
        }
        poller.Poll();

        // Draining also leaves the queue empty for the next round.
        EXPECT_EQ(DrainTexts(), round.queued);
        const QJsonArray requests = m_sim.Requests(QStringLiteral("/api/*"));
        // One request per timeline, and the guard for the indexed reads below.
        ASSERT_EQ(requests.size(), paths.size());
        for (qsizetype i = 0; i < paths.size(); ++i) {
            const QJsonObject request = requests[i].toObject();
            EXPECT_EQ(request["path"].toString(), paths[i]);
            EXPECT_EQ(request["status"].toInt(), 200) << paths[i].toStdString();
            EXPECT_TRUE(request["verified"].toBool()) << paths[i].toStdString();
        }
        // Index 2 is the list timeline. A missing since_id reads as an empty string, which is what
        // the first round expects.
        EXPECT_EQ(
            requests[2].toObject()["query"].toObject()["since_id"].toString(), round.listSinceId);
    }
}
