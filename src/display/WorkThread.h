#pragma once

#include <QObject>

#include <atomic>
#include <memory>

// Base of every background worker: one thread running Run, stopped through m_bStop with a
// bounded wait, optionally posting a completion event to a QObject.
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
    // For Run: true once Stop has asked this thread to end. Unlike m_bStop it stays true for a
    // thread that Stop gave up waiting for, after m_bStop was cleared for the next Start, and it
    // answers such a thread without reading this object.
    bool IsStopRequested() const;

    std::atomic<bool> m_bStop { false };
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
