// SPDX-License-Identifier: MIT
#pragma once

#include "display/StopState.h"

#include <QObject>

#include <atomic>
#include <memory>

// Base of every background worker: one thread running Run, stopped through the run's stop state
// with a bounded wait, optionally posting a completion event to a QObject.
class CWorkThread
{
public:
    CWorkThread();
    virtual ~CWorkThread();
    CWorkThread(const CWorkThread &) = delete;
    CWorkThread &operator=(const CWorkThread &) = delete;

    virtual void Start();
    virtual void Run();
    virtual void Stop();
    virtual int GetPriority() const;

    bool IsRunning() const { return m_bRunning; }

    static constexpr int StopWaitMs = 3000;

protected:
    // For Run: the stop state of the run on the calling thread. It belongs to that run alone: a
    // thread Stop gave up waiting for still finds it set after the next Start. Off a worker thread
    // (a test calling the work directly) it is a state nothing ever sets.
    static CStopState &GetStopState();
    bool IsStopRequested() const { return GetStopState().IsSet(); }
    // Called by Stop once the run's stop state is set, before it waits: a worker that sleeps on
    // a condition of its own wakes its thread here.
    virtual void OnStopRequested() { }

    std::atomic<bool> m_bRunning { false };
    QObject *m_pNotifyWnd = nullptr;
    unsigned int m_nNotifyMsg = 0;

private:
    struct ThreadState;
    // The state of the worker running on the calling thread, null on other threads.
    static thread_local ThreadState *s_pCurrentState;
    static void ThreadProc(CWorkThread *worker, std::shared_ptr<ThreadState> state);

    // Shared with the thread, so a thread left behind by Stop never touches this object again.
    std::shared_ptr<ThreadState> m_pThread;
};
