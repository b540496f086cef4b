// SPDX-License-Identifier: MIT
#pragma once

#include <cstring>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

// Root reads and writes any file whatever its mode; while this lives, the calling thread gives
// that up and meets file modes as a user does. Nothing changes for a process that is not root.
class ScopedUserFileAccess
{
public:
    ScopedUserFileAccess()
    {
        if (::syscall(SYS_capget, &m_Header, m_Saved) != 0)
            return;
        __user_cap_data_struct reduced[2];
        std::memcpy(reduced, m_Saved, sizeof reduced);
        for (const int capability : { CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH })
            reduced[capability / 32].effective &= ~(1u << (capability % 32));
        m_bChanged = ::syscall(SYS_capset, &m_Header, reduced) == 0;
    }
    ~ScopedUserFileAccess()
    {
        if (m_bChanged)
            ::syscall(SYS_capset, &m_Header, m_Saved);
    }
    ScopedUserFileAccess(const ScopedUserFileAccess &) = delete;
    ScopedUserFileAccess &operator=(const ScopedUserFileAccess &) = delete;

private:
    __user_cap_header_struct m_Header { _LINUX_CAPABILITY_VERSION_3, 0 };
    __user_cap_data_struct m_Saved[2] {};
    bool m_bChanged = false;
};
