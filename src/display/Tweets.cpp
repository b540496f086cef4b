// SPDX-License-Identifier: MIT
#include "display/Tweets.h"

// Keeps the waiting lines under one lock and the list of sleepers under another. Both pushes make
// room, stamp the line with the next serial and add it, then wake the waiters once the queue's
// lock is free. A reader can note the head's serial, work on a copy and later pop by that serial.
CTweets &CTweets::GetInstance()
{
    static CTweets instance;
    return instance;
}

void CTweets::MakeRoom()
{
    if (m_tweets.GetCount() < MaxCount)
        return;
    // System lines (the greeting, a failure) are few and tell the user what to do: an ordinary
    // line goes first.
    if (!m_tweets.RemoveFirst([](const CTweet &tweet) { return !tweet.m_bSystem; }))
        m_tweets.RemoveHead();
    ++m_nDropped;
}

void CTweets::Push(std::unique_ptr<CTweet> tweet)
{
    {
        std::lock_guard guard(m_lock);
        MakeRoom();
        // Incremented before use, so the first line gets 1 and 0 stays free to mean no line.
        tweet->m_nSerial = ++m_nLastSerial;
        m_tweets.AddTail(std::move(tweet));
    }
    WakeWaiters();
}

void CTweets::PushFront(std::unique_ptr<CTweet> tweet)
{
    {
        std::lock_guard guard(m_lock);
        MakeRoom();
        tweet->m_nSerial = ++m_nLastSerial;
        m_tweets.AddHead(std::move(tweet));
    }
    WakeWaiters();
}

std::unique_ptr<CTweet> CTweets::Pop(bool takeAny, quint64 serial)
{
    std::lock_guard guard(m_lock);
    const CTweet *head = m_tweets.GetHead();
    if (head == nullptr || !(head->m_bSystem || takeAny))
        return nullptr;
    // The head may have changed since the caller read its serial, for instance through PushFront;
    // the queue is then left as it is.
    if (serial != 0 && head->m_nSerial != serial)
        return nullptr;
    return m_tweets.RemoveHead();
}

void CTweets::Clear()
{
    {
        std::lock_guard guard(m_lock);
        m_tweets.RemoveAll();
        m_nDropped = 0;
    }
    WakeWaiters();
}

std::optional<CTweet> CTweets::CopyHead()
{
    std::lock_guard guard(m_lock);
    if (const CTweet *head = m_tweets.GetHead())
        return *head;
    return std::nullopt;
}

quint64 CTweets::GetHeadSerial()
{
    std::lock_guard guard(m_lock);
    const CTweet *head = m_tweets.GetHead();
    return head != nullptr ? head->m_nSerial : 0;
}

std::size_t CTweets::GetCount()
{
    std::lock_guard guard(m_lock);
    return m_tweets.GetCount();
}

std::size_t CTweets::GetDroppedCount()
{
    std::lock_guard guard(m_lock);
    return m_nDropped;
}

void CTweets::AddWaiter(std::shared_ptr<CWakeSignal> waiter)
{
    std::lock_guard guard(m_waitersLock);
    m_waiters.push_back(std::move(waiter));
}

void CTweets::RemoveWaiter(const CWakeSignal *waiter)
{
    std::lock_guard guard(m_waitersLock);
    std::erase_if(m_waiters, [&](const auto &held) { return held.get() == waiter; });
}

void CTweets::WakeWaiters()
{
    // Copied so that no lock of the queue is held during the calls. The shared pointers keep a
    // waiter alive if RemoveWaiter drops it meanwhile, though it may still get this one wake.
    std::vector<std::shared_ptr<CWakeSignal>> waiters;
    {
        std::lock_guard guard(m_waitersLock);
        waiters = m_waiters;
    }
    for (const auto &waiter : waiters)
        waiter->Wake();
}
