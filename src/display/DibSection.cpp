// SPDX-License-Identifier: MIT
#include "display/DibSection.h"

#include <limits>
#include <new>

// Allocates zeroed 32-bit pixel rows and sets the measures only once the memory is held, so a
// failed Create leaves the object empty.
bool CDibSection::Create(int width, int height)
{
    Clear();
    if (width <= 0 || height <= 0)
        return false;

    const std::int64_t pitch = static_cast<std::int64_t>(width) * 4;
    const std::int64_t size = pitch * height;
    // Width 30000 gives a pitch of 120000; 20000 such rows make 2400000000 bytes, more than an int
    // holds, and are refused.
    if (pitch > std::numeric_limits<int>::max() || size > std::numeric_limits<int>::max())
        return false;

    m_pBits.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(size)]());
    if (!m_pBits)
        return false;
    m_nPitch = static_cast<int>(pitch);
    m_nWidth = width;
    m_nHeight = height;
    return true;
}

void CDibSection::Clear()
{
    m_pBits.reset();
    m_nPitch = 0;
    m_nWidth = 0;
    m_nHeight = 0;
}
