// SPDX-License-Identifier: MIT
#include "platform/WorkThread.h"

#include <QCoreApplication>
#include <QEvent>

#include <atomic>
#include <future>
#include <thread>

#include <sys/resource.h>
#include <unistd.h>

struct CWorkThread::ThreadState
{
    // Set by the thread once its work is done; Stop waits for it a bounded time.
    std::promise<void> finished;
    std::future<void> finishedFuture = finished.get_future();
    // Once set, the thread posts nothing.
    CStopState stop;
    std::atomic<bool> running { true };
    std::thread thread;
    QObject *notifyWnd = nullptr;
    unsigned int notifyMsg = 0;
};

CWorkThread::CWorkThread() = default;

CWorkThread::~CWorkThread()
{
    // A derived class stops in its own destructor so that its OnStopRequested still runs.
    CWorkThread::Stop();
}

void CWorkThread::Start()
{
    Stop();
    auto state = std::make_shared<ThreadState>();
    state->notifyWnd = m_pNotifyWnd;
    state->notifyMsg = m_nNotifyMsg;
    m_pThread = state;
    state->thread = std::thread(&CWorkThread::ThreadProc, state, MakeJob(), GetPriority());
}

bool CWorkThread::IsRunning() const
{
    return m_pThread && m_pThread->running;
}

int CWorkThread::GetPriority() const
{
    return 0;
}

void CWorkThread::ThreadProc(std::shared_ptr<ThreadState> state, Job job, int priority)
{
    // Raising priority needs privileges we usually lack; a failure leaves the normal priority.
    if (priority != 0)
        setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), -priority);

    bool completed = false;
    try {
        job(state->stop);
        completed = true;
    } catch (...) {
        // An escaping exception ends the work quietly, without a completion message.
    }
    // What the job holds goes here, on its own thread, whether or not its owner is still there.
    job = nullptr;

    state->stop.Commit([&] {
        if (completed && state->notifyWnd != nullptr)
            QCoreApplication::postEvent(state->notifyWnd,
                                        new QEvent(static_cast<QEvent::Type>(state->notifyMsg)));
    });
    state->running = false;
    state->finished.set_value();
}

void CWorkThread::Stop(std::chrono::milliseconds wait)
{
    if (!m_pThread)
        return;
    std::shared_ptr<ThreadState> state = std::move(m_pThread);
    state->stop.Request();
    OnStopRequested();

    if (state->finishedFuture.wait_for(wait) == std::future_status::ready)
        state->thread.join();
    else
        state->thread.detach();

    if (m_pNotifyWnd != nullptr)
        QCoreApplication::removePostedEvents(m_pNotifyWnd, static_cast<int>(m_nNotifyMsg));
}
