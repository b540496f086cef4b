// SPDX-License-Identifier: MIT
#include "platform/WorkThread.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr unsigned int DoneMessage = 0x8001;

// Counts the completion events it receives.
class CReceiver : public QObject
{
public:
    bool event(QEvent *e) override
    {
        if (e->type() == static_cast<QEvent::Type>(DoneMessage)) {
            ++m_nReceived;
            return true;
        }
        return QObject::event(e);
    }
    int Deliver()
    {
        QCoreApplication::sendPostedEvents(this, static_cast<int>(DoneMessage));
        QCoreApplication::processEvents();
        return m_nReceived;
    }
    int m_nReceived = 0;
};

// A worker whose every run is the job given by the test.
class CTestWorker : public CWorkThread
{
public:
    explicit CTestWorker(Job work, QObject *notify = nullptr) : m_work(std::move(work))
    {
        m_pNotifyWnd = notify;
        m_nNotifyMsg = DoneMessage;
    }
    ~CTestWorker() override { Stop(); }

protected:
    Job MakeJob() override { return m_work; }

private:
    const Job m_work;
};

// Waits until the condition holds; gives up after a while so a broken worker fails the test
// instead of hanging it.
bool WaitFor(const std::function<bool()> &condition)
{
    const auto deadline = Clock::now() + 10s;
    while (!condition()) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

TEST(WorkThreadTest, StopWithoutStartDoesNothing)
{
    CReceiver receiver;
    std::atomic<int> runs { 0 };
    CTestWorker worker([&](CStopState &) { ++runs; }, &receiver);
    worker.Stop();
    EXPECT_FALSE(worker.IsRunning());
    EXPECT_EQ(receiver.Deliver(), 0);
    EXPECT_EQ(runs, 0);
}

TEST(WorkThreadTest, StartTwiceLeavesOneThread)
{
    std::atomic<int> active { 0 };
    std::atomic<int> mostActive { 0 };
    std::atomic<int> runs { 0 };
    CTestWorker worker([&](CStopState &stop) {
        ++runs;
        const int now = ++active;
        if (now > mostActive)
            mostActive = now;
        while (!stop.IsSet())
            std::this_thread::sleep_for(1ms);
        --active;
    });
    worker.Start();
    ASSERT_TRUE(WaitFor([&] { return active == 1; }));
    worker.Start();
    ASSERT_TRUE(WaitFor([&] { return runs == 2 && active == 1; }));
    EXPECT_TRUE(worker.IsRunning());
    worker.Stop();
    EXPECT_EQ(active, 0);
    EXPECT_EQ(mostActive, 1);
    EXPECT_FALSE(worker.IsRunning());
}

TEST(WorkThreadTest, FinishedWorkPostsOneCompletion)
{
    CReceiver receiver;
    CTestWorker worker([](CStopState &) {}, &receiver);
    worker.Start();
    ASSERT_TRUE(WaitFor([&] { return !worker.IsRunning(); }));
    EXPECT_EQ(receiver.Deliver(), 1);
    EXPECT_EQ(receiver.Deliver(), 1);
}

TEST(WorkThreadTest, StopRemovesPendingCompletion)
{
    CReceiver receiver;
    CTestWorker worker([](CStopState &) {}, &receiver);
    worker.Start();
    ASSERT_TRUE(WaitFor([&] { return !worker.IsRunning(); }));
    worker.Stop();
    EXPECT_EQ(receiver.Deliver(), 0);
}

TEST(WorkThreadTest, ThrowingWorkPostsNothing)
{
    CReceiver receiver;
    CTestWorker worker([](CStopState &) { throw std::runtime_error("work failed"); }, &receiver);
    worker.Start();
    ASSERT_TRUE(WaitFor([&] { return !worker.IsRunning(); }));
    EXPECT_EQ(receiver.Deliver(), 0);
    // The object is usable again after a failed run.
    worker.Stop();
    worker.Start();
    worker.Stop();
}

TEST(WorkThreadTest, DestroyingARunningWorkerStopsIt)
{
    auto sawStop = std::make_shared<std::atomic<bool>>(false);
    auto worker = std::make_unique<CTestWorker>([sawStop](CStopState &stop) {
        while (!stop.IsSet())
            std::this_thread::sleep_for(1ms);
        *sawStop = true;
    });
    worker->Start();
    ASSERT_TRUE(WaitFor([&] { return worker->IsRunning(); }));
    worker.reset();
    EXPECT_TRUE(*sawStop);
}

// A worker that ignores the stop flag: Stop gives up after its bounded wait, the object can go at
// once, and the thread finishing later keeps its job and what the job captured, and touches
// neither the object nor the receiver.
TEST(WorkThreadTest, StopGivesUpOnWorkThatIgnoresTheFlag)
{
    CReceiver receiver;
    auto finished = std::make_shared<std::atomic<bool>>(false);
    auto worker = std::make_unique<CTestWorker>(
        [finished](CStopState &) {
            std::this_thread::sleep_for(4500ms);
            // The closure is the run's own: still there with the worker gone.
            *finished = true;
        },
        &receiver);
    worker->Start();

    const auto before = Clock::now();
    worker->Stop();
    const auto waited = Clock::now() - before;
    EXPECT_LT(waited, 4000ms);
    EXPECT_FALSE(*finished);
    EXPECT_FALSE(worker->IsRunning());
    worker.reset();

    // Stay until the left thread has ended, so a touch of the freed object would be caught.
    ASSERT_TRUE(WaitFor([&] { return finished->load(); }));
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(receiver.Deliver(), 0);
}

// The thread Stop gave up on still finds its run's request set while the next run on the same
// object starts with a fresh one, and nothing it commits after Stop began is written.
TEST(WorkThreadTest, ThreadLeftBehindKeepsItsOwnStopRequest)
{
    auto ended = std::make_shared<std::atomic<bool>>(false);
    auto committedLate = std::make_shared<std::atomic<bool>>(false);
    std::atomic<int> runs { 0 };
    std::atomic<bool> secondRunStartedStopped { true };
    CTestWorker worker([&runs, &secondRunStartedStopped, ended, committedLate](CStopState &stop) {
        if (++runs > 1) {
            secondRunStartedStopped = stop.IsSet();
            while (!stop.IsSet())
                std::this_thread::sleep_for(1ms);
            return;
        }
        // Only the stack and the run's state from here on.
        std::this_thread::sleep_for(3500ms);
        while (!stop.IsSet())
            std::this_thread::sleep_for(1ms);
        stop.Commit([committedLate] { *committedLate = true; });
        *ended = true;
    });
    worker.Start();
    worker.Stop();
    // A new run on the same object, while the old thread is still asleep.
    worker.Start();
    ASSERT_TRUE(WaitFor([&] { return runs == 2; }));
    EXPECT_TRUE(WaitFor([&] { return ended->load(); }));
    EXPECT_FALSE(secondRunStartedStopped);
    EXPECT_FALSE(*committedLate);
    EXPECT_TRUE(worker.IsRunning());
    worker.Stop();
}

// Stop waits for a commit in progress, so what a commit writes is whole and none comes after.
TEST(WorkThreadTest, StopWaitsForACommitInProgress)
{
    std::atomic<bool> inCommit { false };
    std::atomic<int> written { 0 };
    std::atomic<int> commitsAfterStop { 0 };
    CTestWorker worker([&](CStopState &stop) {
        stop.Commit([&] {
            inCommit = true;
            std::this_thread::sleep_for(300ms);
            ++written;
        });
        while (!stop.IsSet())
            std::this_thread::sleep_for(1ms);
        if (stop.Commit([&] { ++written; }))
            ++commitsAfterStop;
    });
    worker.Start();
    ASSERT_TRUE(WaitFor([&] { return inCommit.load(); }));
    worker.Stop();
    EXPECT_EQ(written, 1);
    EXPECT_EQ(commitsAfterStop, 0);
}

}
