// SPDX-License-Identifier: MIT
#include "display/BmpDC.h"
#include "display/DibSection.h"

#include <gtest/gtest.h>

namespace {

struct PitchCase
{
    const char *name;
    int width;
    int bitCount;
    int pitch;
};

TEST(DibSectionTest, PitchIsRowPaddedToWholeWords)
{
    const PitchCase cases[] = {
        { "band at 32 bits", 1366, 32, 5464 },
        { "band at 24 bits", 1366, 24, 4100 },
        { "odd width at 24 bits", 3, 24, 12 },
        { "16 bits pads two bytes", 3, 16, 8 },
        { "8 bits pads to four", 5, 8, 8 },
        { "8 bits already whole", 4, 8, 4 },
    };
    for (const PitchCase &c : cases) {
        CDibSection dib;
        ASSERT_TRUE(dib.Create(c.width, 57, c.bitCount)) << c.name;
        EXPECT_EQ(dib.GetPitch(), c.pitch) << c.name;
        EXPECT_EQ(dib.GetWidth(), c.width) << c.name;
        EXPECT_EQ(dib.GetHeight(), 57) << c.name;
        EXPECT_EQ(dib.GetBitCount(), c.bitCount) << c.name;
        EXPECT_NE(dib.GetBits(), nullptr) << c.name;
    }
}

TEST(DibSectionTest, RefusedCreateLeavesEmptyObject)
{
    struct Case
    {
        const char *name;
        int width, height, bitCount;
    };
    const Case cases[] = {
        { "12 bits", 100, 57, 12 },
        { "zero width", 0, 57, 32 },
        { "negative height", 100, -57, 32 },
        { "too large", 1 << 20, 1 << 20, 32 },
    };
    for (const Case &c : cases) {
        CDibSection dib;
        ASSERT_TRUE(dib.Create(10, 10, 32));
        EXPECT_FALSE(dib.Create(c.width, c.height, c.bitCount)) << c.name;
        EXPECT_TRUE(dib.IsEmpty()) << c.name;
        EXPECT_EQ(dib.GetWidth(), 0) << c.name;
        EXPECT_EQ(dib.GetHeight(), 0) << c.name;
        EXPECT_EQ(dib.GetBits(), nullptr) << c.name;
        EXPECT_TRUE(dib.GetImage().isNull()) << c.name;
    }
}

TEST(DibSectionTest, CreateTwiceReplacesTheBitmap)
{
    CDibSection dib;
    ASSERT_TRUE(dib.Create(1366, 57, 32));
    dib.GetBits()[0] = 0xAB;
    ASSERT_TRUE(dib.Create(20, 4, 24));
    EXPECT_EQ(dib.GetWidth(), 20);
    EXPECT_EQ(dib.GetHeight(), 4);
    EXPECT_EQ(dib.GetPitch(), 60);
    // Fresh memory, cleared; the first block is freed (the sanitizer build would report it).
    EXPECT_EQ(dib.GetBits()[0], 0);
}

TEST(DibSectionTest, PixelsAreBlueGreenRedAlphaTopDown)
{
    CDibSection dib;
    ASSERT_TRUE(dib.Create(3, 2, 32));
    {
        CBmpDC dc(dib);
        ASSERT_TRUE(dc.IsActive());
        dc.GetPainter().setCompositionMode(QPainter::CompositionMode_Source);
        dc.GetPainter().fillRect(QRect(0, 1, 1, 1), QColor::fromRgba(0x80112233));
    }
    const std::uint8_t *pixel = dib.GetBits() + dib.GetPitch();
    EXPECT_EQ(pixel[0], 0x33);
    EXPECT_EQ(pixel[1], 0x22);
    EXPECT_EQ(pixel[2], 0x11);
    EXPECT_EQ(pixel[3], 0x80);
}

TEST(DibSectionTest, ClosedPainterLeavesBitmapUsable)
{
    CDibSection dib;
    ASSERT_TRUE(dib.Create(4, 4, 32));
    for (QRgb color : { 0xFF0000FFu, 0xFF00FF00u }) {
        CBmpDC dc(dib);
        ASSERT_TRUE(dc.IsActive());
        dc.GetPainter().fillRect(QRect(0, 0, 4, 4), QColor::fromRgba(color));
        dc.GetPainter().end();
        EXPECT_EQ(dib.GetImage().pixel(2, 2), color);
    }
    CDibSection empty;
    CBmpDC dc(empty);
    EXPECT_FALSE(dc.IsActive());
}

} // namespace
