// SPDX-License-Identifier: MIT
#include "display/WorkThread.h"

#include <QCoreApplication>
#include <QEvent>

#include <chrono>
#include <future>
#include <thread>

#include <sys/resource.h>
#include <unistd.h>

struct CWorkThread::ThreadState
{
    // Set by the thread once its work is done; Stop waits for it a bounded time.
    std::promise<void> finished;
    std::future<void> finishedFuture = finished.get_future();
    // Once set, the thread posts nothing and touches its worker no more.
    CStopState stop;
    std::thread thread;
    QObject *notifyWnd = nullptr;
    unsigned int notifyMsg = 0;
};

thread_local CWorkThread::ThreadState *CWorkThread::s_pCurrentState = nullptr;

CWorkThread::CWorkThread() = default;

CWorkThread::~CWorkThread()
{
    // A derived class stops in its own destructor while Run can still reach it; this only
    // catches a worker whose derived part is already gone.
    CWorkThread::Stop();
}

void CWorkThread::Start()
{
    Stop();
    auto state = std::make_shared<ThreadState>();
    state->notifyWnd = m_pNotifyWnd;
    state->notifyMsg = m_nNotifyMsg;
    m_bRunning = true;
    m_pThread = state;
    state->thread = std::thread(&CWorkThread::ThreadProc, this, state);
}

void CWorkThread::Run() { }

int CWorkThread::GetPriority() const
{
    return 0;
}

CStopState &CWorkThread::GetStopState()
{
    static CStopState neverStopped;
    return s_pCurrentState != nullptr ? s_pCurrentState->stop : neverStopped;
}

void CWorkThread::ThreadProc(CWorkThread *worker, std::shared_ptr<ThreadState> state)
{
    s_pCurrentState = state.get();
    // Raising priority needs privileges we usually lack; a failure leaves the normal priority.
    if (const int priority = worker->GetPriority(); priority != 0)
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), -priority);

    bool completed = false;
    try {
        worker->Run();
        completed = true;
    } catch (...) {
        // An escaping exception ends the work quietly, without a completion message.
    }

    state->stop.Commit([&] {
        if (completed && state->notifyWnd != nullptr)
            QCoreApplication::postEvent(state->notifyWnd,
                                        new QEvent(static_cast<QEvent::Type>(state->notifyMsg)));
        worker->m_bRunning = false;
    });
    s_pCurrentState = nullptr;
    state->finished.set_value();
}

void CWorkThread::Stop()
{
    if (!m_pThread)
        return;
    std::shared_ptr<ThreadState> state = std::move(m_pThread);
    state->stop.Request();
    OnStopRequested();

    const bool finished = state->finishedFuture.wait_for(std::chrono::milliseconds(StopWaitMs))
        == std::future_status::ready;
    if (finished)
        state->thread.join();
    else
        state->thread.detach();

    m_bRunning = false;
    if (m_pNotifyWnd != nullptr)
        QCoreApplication::removePostedEvents(m_pNotifyWnd, static_cast<int>(m_nNotifyMsg));
}
