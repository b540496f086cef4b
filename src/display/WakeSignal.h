// SPDX-License-Identifier: MIT
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

// Wakes a thread that sleeps until something changes. The sleeper reads the generation before it
// looks at what may have changed and waits for a newer one, so a wake between its look and its
// wait is not lost.
class CWakeSignal
{
public:
    using Generation = std::uint64_t;

    Generation GetGeneration() const;
    // From any thread.
    void Wake();
    // Returns once a Wake has come since seen was read.
    void Wait(Generation seen);

private:
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    Generation m_nGeneration = 0;
};
