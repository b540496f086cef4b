// SPDX-License-Identifier: MIT
#include "DialogTest.h"
#include "display/BandThread.h"
#include "display/Tweets.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <vector>

using namespace DialogTest;

namespace {

// The widths of the frames it was handed, as the band's window would show them.
class CWidthPresenter : public CBandRenderer::CPresenter
{
public:
    void Present(const CDibSection &frame, const QRect &) override
    {
        std::lock_guard guard(m_lock);
        m_widths.push_back(frame.GetWidth());
    }

    std::vector<int> Widths()
    {
        std::lock_guard guard(m_lock);
        return m_widths;
    }

    bool Saw(int width)
    {
        for (int seen : Widths()) {
            if (seen == width)
                return true;
        }
        return false;
    }

private:
    std::mutex m_lock;
    std::vector<int> m_widths;
};

void PushSystemLine()
{
    auto tweet = std::make_unique<CTweet>();
    tweet->m_strName = QStringLiteral("システム");
    tweet->m_strText = QStringLiteral("幅が変わっても流れ続けます");
    tweet->m_bSystem = true;
    CTweets::GetInstance().PushFront(std::move(tweet));
}

class BandThreadTest : public ::testing::Test
{
protected:
    void SetUp() override { CTweets::GetInstance().Clear(); }
    void TearDown() override { CTweets::GetInstance().Clear(); }
};

TEST_F(BandThreadTest, NewFrameSizeGoesOnDrawingOnlyAtTheNewSize)
{
    CWidthPresenter presenter;
    CBandThread band;
    band.SetPresenter(&presenter);
    ASSERT_TRUE(band.SetFrame(300, 1.0));
    band.Start();
    PushSystemLine();
    ASSERT_TRUE(WaitUntil([&] { return presenter.Saw(300); }));

    ASSERT_TRUE(band.SetFrame(200, 1.0));
    EXPECT_TRUE(band.IsRunning());
    const std::size_t before = presenter.Widths().size();
    ASSERT_TRUE(WaitUntil([&] { return presenter.Widths().size() > before + 3; }));
    const std::vector<int> widths = presenter.Widths();
    for (std::size_t i = before; i < widths.size(); ++i)
        EXPECT_EQ(widths[i], 200) << "frame " << i;
}

TEST_F(BandThreadTest, ThreadStopsOnlyForItsOwnPresenterGoing)
{
    CWidthPresenter presenter;
    CWidthPresenter other;
    CBandThread band;
    band.SetPresenter(&presenter);
    ASSERT_TRUE(band.SetFrame(300, 1.0));
    band.Start();
    PushSystemLine();
    ASSERT_TRUE(WaitUntil([&] { return presenter.Saw(300); }));

    // A window that was never drawn into goes: the band goes on.
    band.RemovePresenter(&other);
    EXPECT_TRUE(band.IsRunning());
    band.RemovePresenter(&presenter);
    EXPECT_FALSE(band.IsRunning());
    const std::size_t shown = presenter.Widths().size();

    // Started again with nobody to draw for, it draws nothing.
    band.Start();
    PushSystemLine();
    WaitWhileNothingHappens(300);
    EXPECT_EQ(presenter.Widths().size(), shown);
    EXPECT_TRUE(other.Widths().empty());
}

// The loop sleeps on an empty band, and on one whose lines may not be taken yet: polling that
// starts takes the waiting line at once, and a stop ends the loop within the owner's wait.
TEST_F(BandThreadTest, SleepingBandWakesForPollingAndForAStop)
{
    CWidthPresenter presenter;
    CBandThread band;
    band.SetPresenter(&presenter);
    ASSERT_TRUE(band.SetFrame(300, 1.0));
    auto tweet = std::make_unique<CTweet>();
    tweet->m_strName = QStringLiteral("りな");
    tweet->m_strText = QStringLiteral("ポーリングを待つ行");
    CTweets::GetInstance().Push(std::move(tweet));
    band.Start();
    WaitWhileNothingHappens(300);
    EXPECT_TRUE(presenter.Widths().empty());

    band.SetStarted(true);
    EXPECT_TRUE(band.IsStarted());
    ASSERT_TRUE(WaitUntil([&] { return presenter.Saw(300); }));
    ASSERT_TRUE(WaitUntil([] { return CTweets::GetInstance().GetCount() == 0; }));

    // Held, the loop sleeps; Stop gives up on a run after StopWaitMs, so half of it is plenty.
    band.SetHeld(true);
    WaitWhileNothingHappens(100);
    std::future<void> stopped = std::async(std::launch::async, [&] { band.Stop(); });
    EXPECT_EQ(stopped.wait_for(std::chrono::milliseconds(CWorkThread::StopWaitMs / 2)),
              std::future_status::ready);
}

} // namespace
