// SPDX-License-Identifier: MIT
#include "display/WakeSignal.h"

// Counts wakes under a mutex, so a sleeper compares generations instead of having to catch the
// notification itself.
CWakeSignal::Generation CWakeSignal::GetGeneration() const
{
    std::lock_guard guard(m_lock);
    return m_nGeneration;
}

void CWakeSignal::Wake()
{
    {
        std::lock_guard guard(m_lock);
        ++m_nGeneration;
    }
    m_wake.notify_all();
}

void CWakeSignal::Wait(Generation seen)
{
    std::unique_lock guard(m_lock);
    // Returns at once if the generation has already moved on.
    m_wake.wait(guard, [&] { return m_nGeneration != seen; });
}
