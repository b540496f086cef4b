// SPDX-License-Identifier: MIT
#include "display/DibSection.h"

#include <limits>
#include <new>

bool CDibSection::Create(int width, int height, int bitCount)
{
    Clear();
    if (bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
        return false;
    if (width <= 0 || height <= 0)
        return false;

    // Each row is padded to a whole number of 32-bit words.
    const std::int64_t pitch = (static_cast<std::int64_t>(width) * bitCount + 31) / 32 * 4;
    const std::int64_t size = pitch * height;
    if (pitch > std::numeric_limits<int>::max() || size > std::numeric_limits<int>::max())
        return false;

    m_pBits.reset(new (std::nothrow) std::uint8_t[static_cast<std::size_t>(size)]());
    if (!m_pBits)
        return false;
    m_nPitch = static_cast<int>(pitch);
    m_nWidth = width;
    m_nHeight = height;
    m_nBitCount = bitCount;
    return true;
}

QImage CDibSection::GetImage()
{
    if (IsEmpty())
        return QImage();
    QImage::Format format = QImage::Format_Invalid;
    switch (m_nBitCount) {
    case 8:
        format = QImage::Format_Indexed8;
        break;
    case 16:
        format = QImage::Format_RGB555;
        break;
    case 24:
        format = QImage::Format_BGR888;
        break;
    case 32:
        format = QImage::Format_ARGB32;
        break;
    }
    return QImage(m_pBits.get(), m_nWidth, m_nHeight, m_nPitch, format);
}

void CDibSection::Clear()
{
    m_pBits.reset();
    m_nPitch = 0;
    m_nWidth = 0;
    m_nHeight = 0;
    m_nBitCount = 0;
}
