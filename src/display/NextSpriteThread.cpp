// SPDX-License-Identifier: MIT
#include "display/NextSpriteThread.h"

#include "display/Tweets.h"

CNextSpriteThread::CNextSpriteThread(CTweets &queue, const CSpriteBuilder &builder)
    : m_queue(queue), m_builder(builder)
{
}

CNextSpriteThread::~CNextSpriteThread()
{
    Stop();
}

std::unique_ptr<QImage> CNextSpriteThread::Take(bool takeAny)
{
    const quint64 head = m_queue.GetHeadSerial();
    if (head == 0)
        return nullptr;
    if (!IsRunning())
        BuildHead();
    std::lock_guard guard(m_lock);
    if (m_nReadySerial != head) {
        Want();
        return nullptr;
    }
    if (!m_queue.Pop(takeAny, head))
        return nullptr;
    m_nReadySerial = 0;
    // The next one is built while this one scrolls in, long before there is room for it.
    if (m_queue.GetHeadSerial() != 0)
        Want();
    return std::move(m_pReady);
}

void CNextSpriteThread::Want()
{
    if (!IsRunning())
        return;
    m_bWanted = true;
    m_wake.notify_one();
}

bool CNextSpriteThread::IsBuilding()
{
    std::lock_guard guard(m_lock);
    return m_bWanted;
}

void CNextSpriteThread::Discard()
{
    std::lock_guard guard(m_lock);
    m_pReady.reset();
    m_nReadySerial = 0;
}

void CNextSpriteThread::Run()
{
    std::unique_lock guard(m_lock);
    for (;;) {
        m_wake.wait(guard, [this] { return m_bWanted || IsStopRequested(); });
        if (IsStopRequested())
            return;
        guard.unlock();
        BuildHead();
        guard.lock();
        // A tweet pushed to the front meanwhile is the next one to build.
        const quint64 head = m_queue.GetHeadSerial();
        m_bWanted = head != 0 && head != m_nReadySerial;
    }
}

void CNextSpriteThread::BuildHead()
{
    const std::optional<CTweet> head = m_queue.CopyHead();
    if (!head)
        return;
    {
        std::lock_guard guard(m_lock);
        if (m_nReadySerial == head->m_nSerial)
            return;
    }
    std::unique_ptr<QImage> sprite = m_builder.Build(*head);
    std::lock_guard guard(m_lock);
    m_pReady = std::move(sprite);
    m_nReadySerial = head->m_nSerial;
}

void CNextSpriteThread::Stop()
{
    CWorkThread::Stop();
    std::lock_guard guard(m_lock);
    m_bWanted = false;
}

void CNextSpriteThread::OnStopRequested()
{
    // Under the lock, so the thread cannot miss the wake-up between its check and its wait.
    std::lock_guard guard(m_lock);
    m_wake.notify_all();
}

int CNextSpriteThread::GetPriority() const
{
    // Below the render thread, which then takes the processor back as soon as a frame is due.
    return -5;
}
