// SPDX-License-Identifier: MIT
// Pacing of the real render loop at 1920 wide with a display queue that never runs dry: how
// regular the frames are, and how many come late (more than 1.5 periods after the one before)
// per 100 tweets that enter the band; of those, how many the render thread made late itself,
// busy for more than half a period (on a shared machine the others come from other processes).
// Usage: BandPacingBench [seconds]
#include "display/BandRenderer.h"
#include "display/Tweets.h"
#include "SampleTweet.h"

#include <QGuiApplication>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double ThreadCpuMilliseconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Copies each frame's changed columns as the band's window does, and notes when it came and how
// much processor time the render thread had used by then.
class CTimingPresenter : public CBandRenderer::CPresenter
{
public:
    void Present(const CDibSection &frame, const QRect &changed) override
    {
        std::lock_guard guard(m_lock);
        if (m_Shown.size() != QSize(frame.GetWidth(), frame.GetHeight()))
            m_Shown = QImage(frame.GetWidth(), frame.GetHeight(), QImage::Format_ARGB32);
        for (int y = changed.top(); y <= changed.bottom(); ++y)
            std::memcpy(m_Shown.scanLine(y) + changed.left() * 4,
                        frame.GetBits() + y * frame.GetPitch() + changed.left() * 4,
                        changed.width() * 4);
        m_Times.push_back(Clock::now());
        m_CpuMs.push_back(ThreadCpuMilliseconds());
    }

    std::mutex m_lock;
    QImage m_Shown;
    std::vector<Clock::time_point> m_Times;
    std::vector<double> m_CpuMs;
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int seconds = argc > 1 ? QByteArray(argv[1]).toInt() : 60;

    CTweets &queue = CTweets::GetInstance();
    queue.Clear();
    CBandRenderer renderer;
    renderer.CreateFrame(1920);
    CTimingPresenter presenter;
    std::atomic<bool> stop { false };
    const std::atomic<bool> started { true };

    int pushed = 0;
    for (; pushed < 3; ++pushed)
        queue.Push(SampleTweet(pushed));
    std::thread band([&] { renderer.Run(stop, started, presenter); });
    const Clock::time_point end = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        for (; queue.GetCount() < 3; ++pushed)
            queue.Push(SampleTweet(pushed));
    }
    stop = true;
    renderer.Wake();
    band.join();
    const int entered = pushed - static_cast<int>(queue.GetCount());
    queue.Clear();

    std::vector<double> intervals;
    double mostWork = 0;
    int late = 0;
    int lateFromOwnWork = 0;
    for (std::size_t i = 1; i < presenter.m_Times.size(); ++i) {
        const double ms = std::chrono::duration<double, std::milli>(presenter.m_Times[i]
                                                                    - presenter.m_Times[i - 1])
                              .count();
        intervals.push_back(ms);
        const double work = presenter.m_CpuMs[i] - presenter.m_CpuMs[i - 1];
        mostWork = std::max(mostWork, work);
        if (ms > 1.5 * CBandRenderer::FrameMs) {
            ++late;
            lateFromOwnWork += work > 0.5 * CBandRenderer::FrameMs;
        }
    }
    if (intervals.empty() || entered == 0) {
        std::fprintf(stderr, "no frames\n");
        return 1;
    }
    std::sort(intervals.begin(), intervals.end());
    const double p99 = intervals[(intervals.size() - 1) * 99 / 100];
    std::printf("frame_interval_p99_ms: %.2f ms\n", p99);
    std::printf("frame_interval_max_ms: %.2f ms\n", intervals.back());
    std::printf("late_frames_per_100_tweets: %.1f (%d tweets, %zu frames)\n",
                100.0 * late / entered, entered, intervals.size() + 1);
    std::printf("late_frames_from_render_work_per_100_tweets: %.1f\n",
                100.0 * lateFromOwnWork / entered);
    std::printf("frame_render_cpu_max_ms: %.2f ms\n", mostWork);
    return 0;
}
