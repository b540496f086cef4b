// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <memory>

// A 32-bit bitmap whose pixels the program addresses directly: rows of m_nPitch bytes, stored
// top-down, each pixel the bytes blue, green, red, alpha.
class CDibSection
{
public:
    CDibSection() = default;
    CDibSection(const CDibSection &) = delete;
    CDibSection &operator=(const CDibSection &) = delete;

    // Replaces whatever was held before; false (and an empty object) for a size that is not
    // positive or memory that cannot be had.
    bool Create(int width, int height);

    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }
    int GetPitch() const { return m_nPitch; }
    std::uint8_t *GetBits() { return m_pBits.get(); }
    const std::uint8_t *GetBits() const { return m_pBits.get(); }
    bool IsEmpty() const { return !m_pBits; }

private:
    void Clear();

    std::unique_ptr<std::uint8_t[]> m_pBits;
    int m_nPitch = 0;
    int m_nWidth = 0;
    int m_nHeight = 0;
};
