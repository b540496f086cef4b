// SPDX-License-Identifier: MIT
#include "DialogTest.h"
#include "display/NextSpriteThread.h"
#include "display/Tweets.h"
#include "ModalDriver.h"
#include "service/Icons.h"
#include "service/StatusPopThread.h"
#include "settings/AppConfigStore.h"
#include "ui/AuthorizationWaitDlg.h"
#include "ui/ListWaitDlg.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <thread>

using namespace DialogTest;

namespace {

using namespace std::chrono_literals;

// What a run that ignores its stop request tells the test, which outlives the run's owner.
struct CProbe
{
    std::atomic<bool> entered { false };
    std::atomic<bool> finished { false };
    // Whether a commit after the owner had gone went through.
    std::atomic<bool> committedLate { false };

    // Past the owner's bounded wait for the run, deaf to its stop request.
    void Overrun()
    {
        entered = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(CWorkThread::StopWaitMs + 800));
    }
};

// Starts an owner whose run overruns, stops it, destroys it, and gives how long it took.
using Scenario = std::function<qint64(const std::shared_ptr<CProbe> &)>;

qint64 CancelWaitDialog(const std::function<void()> &exec)
{
    QElapsedTimer timer;
    WhenModalShows<QDialog>([&timer](QDialog *dialog) {
        timer.start();
        PressKey(dialog, Qt::Key_Escape);
    });
    exec();
    return timer.elapsed();
}

qint64 AuthorizationStep(const std::shared_ptr<CProbe> &probe)
{
    // As the authorization's own steps do: the answer goes to a value the step owns.
    const auto access = std::make_shared<std::optional<QString>>();
    bool ran = true;
    const qint64 took = CancelWaitDialog([&] {
        ran = CAuthorizationWaitDlg::RunStep(nullptr, [probe, access](const std::atomic<bool> &) {
            probe->Overrun();
            *access = QStringLiteral("token");
            probe->finished = true;
        });
    });
    EXPECT_FALSE(ran);
    return took;
}

qint64 ListFetch(const std::shared_ptr<CProbe> &probe)
{
    auto dlg = std::make_unique<CListWaitDlg>(nullptr, [probe](const std::atomic<bool> &) {
        probe->Overrun();
        probe->finished = true;
        return std::make_optional(CListWaitDlg::CItems { { QStringLiteral("late"), QStringLiteral("1") } });
    });
    const qint64 took = CancelWaitDialog([&] { dlg->exec(); });
    EXPECT_FALSE(dlg->IsFetched());
    dlg.reset();
    return took;
}

// A poller whose round is given; rounds get a configuration store that lives as long as the test.
qint64 Poll(const std::shared_ptr<CProbe> &probe, CStatusPopThread::Round round)
{
    static const CAppConfigStore configs;
    auto poller = std::make_unique<CStatusPopThread>(
        configs, [] { return std::int64_t { 0 }; },
        [](std::chrono::milliseconds) { std::this_thread::sleep_for(1ms); }, std::move(round));
    poller->Start();
    EXPECT_TRUE(WaitUntil([&] { return probe->entered.load(); }));
    QElapsedTimer timer;
    timer.start();
    poller->Stop();
    const qint64 took = timer.elapsed();
    // The next start forgets the since_ids: the run left behind may still read its own.
    poller->ResetSinceIds();
    poller.reset();
    return took;
}

qint64 PollRound(const std::shared_ptr<CProbe> &probe)
{
    return Poll(probe, [probe](CStopState &stop, const CAppConfigStore &,
                               CStatusPopThread::CSinceIds &sinceIds) {
        probe->Overrun();
        const bool committed = stop.Commit([&] { sinceIds.m_strHome = QStringLiteral("2"); });
        probe->committedLate = committed || !sinceIds.m_strHome.isEmpty();
        probe->finished = true;
        return CStatusPopThread::CRoundEnd {};
    });
}

qint64 IconDecode(const std::shared_ptr<CProbe> &probe)
{
    // The run holds the cache as the controller's poller runs do.
    auto icons = std::make_shared<CIcons>(CSpriteBuilder::IconWidth);
    const qint64 took = Poll(probe, [probe, icons](CStopState &stop, const CAppConfigStore &,
                                                   CStatusPopThread::CSinceIds &) {
        probe->Overrun();
        // The program has cleared the icons by now; the left run stores none.
        const QImage icon = icons->GetIcon(QStringLiteral("1"),
                                           QStringLiteral("http://127.0.0.1:1/a.png"), &stop);
        probe->committedLate = !icon.isNull() || icons->GetCount() != 0;
        probe->finished = true;
        return CStatusPopThread::CRoundEnd {};
    });
    // As the program does at its end, with the left run still going.
    icons->Clear();
    return took;
}

qint64 SpriteBuild(const std::shared_ptr<CProbe> &probe)
{
    CTweets &queue = CTweets::GetInstance();
    queue.Clear();
    auto tweet = std::make_unique<CTweet>();
    tweet->m_strName = QStringLiteral("name");
    tweet->m_strText = QStringLiteral("text");
    queue.Push(std::move(tweet));

    auto builder = std::make_unique<CSpriteBuilder>();
    builder->SetKeywordColorLookup([probe](const QString &, const QString &) {
        probe->Overrun();
        probe->finished = true;
        return 0xFFFFFFFFu;
    });
    auto next = std::make_unique<CNextSpriteThread>(queue, *builder);
    next->Start();
    EXPECT_EQ(next->Take(true), nullptr);
    EXPECT_TRUE(WaitUntil([&] { return probe->entered.load(); }));
    QElapsedTimer timer;
    timer.start();
    next->Stop();
    const qint64 took = timer.elapsed();
    // The band changes its builder as soon as the sprite thread is stopped.
    builder->SetDevicePixelRatio(2);
    next.reset();
    builder.reset();
    return took;
}

struct AbandonedRunCase
{
    const char *name;
    Scenario scenario;
};

void PrintTo(const AbandonedRunCase &c, std::ostream *out)
{
    *out << c.name;
}

class AbandonedRunTest : public ::testing::TestWithParam<AbandonedRunCase>
{
protected:
    void TearDown() override { CTweets::GetInstance().Clear(); }
};

// Each worker's run overruns Stop's wait; its owner is destroyed at once, and the run ends on
// its own without touching it (the sanitizer builds catch a touch) and commits nothing.
TEST_P(AbandonedRunTest, OwnerGoesWhileItsRunOverruns)
{
    const auto probe = std::make_shared<CProbe>();
    const qint64 took = GetParam().scenario(probe);
    EXPECT_TRUE(probe->entered);
    EXPECT_LT(took, CWorkThread::StopWaitMs + 700);
    EXPECT_FALSE(probe->finished) << "the run ended before Stop gave up on it";
    // Stay until the left run has ended, so a touch of what went is caught.
    ASSERT_TRUE(WaitUntil([&] { return probe->finished.load(); }));
    WaitWhileNothingHappens(200);
    EXPECT_FALSE(probe->committedLate);
}

INSTANTIATE_TEST_SUITE_P(
    Workers, AbandonedRunTest,
    ::testing::Values(AbandonedRunCase { "AuthorizationStep", AuthorizationStep },
                      AbandonedRunCase { "ListFetch", ListFetch },
                      AbandonedRunCase { "PollRound", PollRound },
                      AbandonedRunCase { "IconDecodeInAPoll", IconDecode },
                      AbandonedRunCase { "SpriteBuild", SpriteBuild }),
    [](const ::testing::TestParamInfo<AbandonedRunCase> &info) { return info.param.name; });

} // namespace
