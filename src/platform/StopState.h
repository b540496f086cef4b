// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <mutex>

// The stop request of one run of a worker. Every Start makes a new one, so a thread that Stop
// gave up waiting for keeps reading its own request, still set, while the next run reads a fresh
// one. Inner code (requests, icon downloads, the walk over an answer) reads this, never the
// worker object, which may be gone by then.
class CStopState
{
public:
    bool IsSet() const { return m_bStop; }
    // For code that only polls the flag, such as a request in flight.
    const std::atomic<bool> &Flag() const { return m_bStop; }

    // Sets the request; waits for a Commit in progress, so none runs after this returns.
    void Request()
    {
        std::lock_guard guard(m_lock);
        m_bStop = true;
    }

    // Runs write unless the request is set; true when it ran. A write to anything the worker
    // shares (the queue, the icon map, its owner's fields) goes through here, so nothing is
    // written once Stop has begun. write may take the lock of what it writes (the queue's, the
    // icon cache's), never this one again.
    template <typename Write>
    bool Commit(Write &&write)
    {
        std::lock_guard guard(m_lock);
        if (m_bStop)
            return false;
        write();
        return true;
    }

private:
    std::mutex m_lock;
    std::atomic<bool> m_bStop { false };
};
