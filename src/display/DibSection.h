// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>

#include <cstdint>
#include <memory>

// A bitmap whose pixels the program addresses directly: rows of m_nPitch bytes, stored top-down;
// at 32 bits each pixel is the bytes blue, green, red, alpha.
class CDibSection
{
public:
    CDibSection() = default;
    virtual ~CDibSection() = default;
    CDibSection(const CDibSection &) = delete;
    CDibSection &operator=(const CDibSection &) = delete;

    // Replaces whatever was held before; false (and an empty object) for an unsupported depth,
    // a size that is not positive or memory that cannot be had.
    virtual bool Create(int width, int height, int bitCount);

    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }
    int GetBitCount() const { return m_nBitCount; }
    int GetPitch() const { return m_nPitch; }
    std::uint8_t *GetBits() { return m_pBits.get(); }
    const std::uint8_t *GetBits() const { return m_pBits.get(); }
    bool IsEmpty() const { return !m_pBits; }

    // A view of the pixel memory, no copy; null when empty. 32-bit pixels read as straight ARGB.
    QImage GetImage();

private:
    void Clear();

    std::unique_ptr<std::uint8_t[]> m_pBits;
    int m_nPitch = 0;
    int m_nWidth = 0;
    int m_nHeight = 0;
    int m_nBitCount = 0;
};
