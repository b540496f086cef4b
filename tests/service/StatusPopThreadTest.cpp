// SPDX-License-Identifier: MIT
#include "service/StatusPopThread.h"
#include "settings/AppConfigStore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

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
    }

private:
    std::atomic<std::int64_t> m_nWallMs;
    std::atomic<std::int64_t> m_nElapsedMs { 0 };
    const std::int64_t m_nEndMs;
    const std::int64_t m_nSetBackAtMs;
    const std::int64_t m_nSetBackByMs;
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

// When each poll started, as the rounds write it on the poller thread.
struct CMoments
{
    std::mutex lock;
    std::vector<PollMoment> moments;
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
    } cases[] = {
        // The clock starts half a second into second 1000: the first poll after the first
        // 100 ms sleep, the next ones at the first check once the whole seconds moved by 60.
        { "a clock that runs normally", -1, 0, 150'000,
          { { 100, 1000 }, { 59'500, 1060 }, { 119'500, 1120 } } },
        // Ten seconds after the first poll the clock goes back 600 s: no poll until it has
        // passed the time of that poll by 60 s again.
        { "a clock set back", 10'000, 600'000, 700'000, { { 100, 1000 }, { 659'500, 1060 } } },
    };
    for (const auto &c : cases) {
        CFakeTime time(1'000'500, c.endMs, c.setBackAtMs, c.setBackByMs);
        CRecordingPoller poller(time);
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

} // namespace
