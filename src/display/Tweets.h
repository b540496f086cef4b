// SPDX-License-Identifier: MIT
#pragma once

#include "display/AutoDeletePtrList.h"
#include "display/Tweet.h"
#include "display/WakeSignal.h"

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

// The one display queue: producers push at either end, the render thread pops the head. It holds
// at most MaxCount lines: a push beyond drops the oldest waiting line. Whoever sleeps until a line
// comes (each band's render loop) is woken by every push.
class CTweets
{
public:
    static constexpr std::size_t MaxCount = 5000;

    static CTweets &GetInstance();

    void Push(std::unique_ptr<CTweet> tweet);
    void PushFront(std::unique_ptr<CTweet> tweet);
    // Only the head is looked at: an ordinary tweet there blocks until takeAny is true. With a
    // serial, only the tweet of that serial is taken.
    std::unique_ptr<CTweet> Pop(bool takeAny, quint64 serial = 0);
    // Also starts the count of dropped lines again.
    void Clear();

    // The head as it is now, left in the queue; none when empty.
    std::optional<CTweet> CopyHead();
    // 0 when empty.
    quint64 GetHeadSerial();
    std::size_t GetCount();
    // The lines dropped for want of room since the last Clear.
    std::size_t GetDroppedCount();

    // From now until RemoveWaiter, waiter is woken whenever a line enters or the queue is
    // cleared. The queue shares it meanwhile, so a wake never reaches one that has gone.
    void AddWaiter(std::shared_ptr<CWakeSignal> waiter);
    void RemoveWaiter(const CWakeSignal *waiter);

private:
    CTweets() = default;

    // Called with m_lock held, before a line is added.
    void MakeRoom();
    // Called with no lock held.
    void WakeWaiters();

    std::mutex m_lock;
    CAutoDeletePtrList<CTweet> m_tweets;
    quint64 m_nLastSerial = 0;
    std::size_t m_nDropped = 0;
    // Apart from m_lock, so the queue's lock is never held while a waiter's is taken.
    std::mutex m_waitersLock;
    std::vector<std::shared_ptr<CWakeSignal>> m_waiters;
};
