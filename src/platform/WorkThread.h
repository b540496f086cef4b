// SPDX-License-Identifier: MIT
#pragma once

#include "platform/StopState.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

// Base of every background worker: one thread running the job of each Start, stopped through the
// run's stop state with a bounded wait, optionally posting a completion event to a QObject.
class CWorkThread
{
public:
    // One run's work, on the worker thread. It holds, by value or shared, everything it reads and
    // writes, and hands what it gives back to its owner over through stop.Commit: a run that Stop
    // gave up on goes on alone after its owner is gone.
    using Job = std::function<void(CStopState &stop)>;

    CWorkThread();
    virtual ~CWorkThread();
    CWorkThread(const CWorkThread &) = delete;
    CWorkThread &operator=(const CWorkThread &) = delete;

    // Stops the run before, then runs MakeJob's job on a new thread.
    void Start();
    // Sets the run's stop request and waits up to wait for the thread; then leaves it behind.
    void Stop(std::chrono::milliseconds wait = std::chrono::milliseconds(StopWaitMs));

    bool IsRunning() const;

    static constexpr int StopWaitMs = 3000;

protected:
    // Called on the owner's thread by Start.
    virtual Job MakeJob() = 0;
    virtual int GetPriority() const;
    // Called by Stop once the run's stop state is set, before it waits: a worker that sleeps on
    // a condition of its own wakes its thread here.
    virtual void OnStopRequested() { }

    QObject *m_pNotifyWnd = nullptr;
    unsigned int m_nNotifyMsg = 0;

private:
    struct ThreadState;
    static void ThreadProc(std::shared_ptr<ThreadState> state, Job job, int priority);

    // Shared with the thread, so a thread left behind by Stop never touches this object again.
    std::shared_ptr<ThreadState> m_pThread;
};
