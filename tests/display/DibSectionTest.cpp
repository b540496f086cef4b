// SPDX-License-Identifier: MIT
#include "display/DibSection.h"

#include <QImage>

#include <cstring>

#include <gtest/gtest.h>

namespace {

TEST(DibSectionTest, RowsAreFourBytesAPixel)
{
    struct Case
    {
        const char *name;
        int width;
        int pitch;
    };
    const Case cases[] = {
        { "band width", 1366, 5464 },
        { "odd width", 3, 12 },
        { "one pixel", 1, 4 },
    };
    for (const Case &c : cases) {
        CDibSection dib;
        ASSERT_TRUE(dib.Create(c.width, 57)) << c.name;
        EXPECT_EQ(dib.GetPitch(), c.pitch) << c.name;
        EXPECT_EQ(dib.GetWidth(), c.width) << c.name;
        EXPECT_EQ(dib.GetHeight(), 57) << c.name;
        EXPECT_NE(dib.GetBits(), nullptr) << c.name;
    }
}

TEST(DibSectionTest, RefusedCreateLeavesEmptyObject)
{
    struct Case
    {
        const char *name;
        int width, height;
    };
    const Case cases[] = {
        { "zero width", 0, 57 },
        { "negative height", 100, -57 },
        { "too large", 1 << 20, 1 << 20 },
    };
    for (const Case &c : cases) {
        CDibSection dib;
        ASSERT_TRUE(dib.Create(10, 10));
        EXPECT_FALSE(dib.Create(c.width, c.height)) << c.name;
        EXPECT_TRUE(dib.IsEmpty()) << c.name;
        EXPECT_EQ(dib.GetWidth(), 0) << c.name;
        EXPECT_EQ(dib.GetHeight(), 0) << c.name;
        EXPECT_EQ(dib.GetBits(), nullptr) << c.name;
    }
}

TEST(DibSectionTest, CreateTwiceReplacesTheBitmap)
{
    CDibSection dib;
    ASSERT_TRUE(dib.Create(1366, 57));
    dib.GetBits()[0] = 0xAB;
    ASSERT_TRUE(dib.Create(20, 4));
    EXPECT_EQ(dib.GetWidth(), 20);
    EXPECT_EQ(dib.GetHeight(), 4);
    EXPECT_EQ(dib.GetPitch(), 80);
    // Fresh memory, cleared; the first block is freed (the sanitizer build would report it).
    EXPECT_EQ(dib.GetBits()[0], 0);
}

// The band's window copies the frame row by row into an ARGB32 image: the bytes of a pixel must
// read there as the colour they were written as, in the row they were written to.
TEST(DibSectionTest, RowsCopyIntoAnArgbImageTopDown)
{
    CDibSection dib;
    ASSERT_TRUE(dib.Create(3, 2));
    std::uint8_t *pixel = dib.GetBits() + dib.GetPitch() + 2 * 4;
    pixel[0] = 0x33;
    pixel[1] = 0x22;
    pixel[2] = 0x11;
    pixel[3] = 0x80;

    QImage shown(3, 2, QImage::Format_ARGB32);
    for (int y = 0; y < dib.GetHeight(); ++y)
        std::memcpy(shown.scanLine(y), dib.GetBits() + y * dib.GetPitch(), 3 * 4);
    EXPECT_EQ(shown.pixel(2, 1), 0x80112233u);
    EXPECT_EQ(shown.pixel(2, 0), 0u);
    EXPECT_EQ(shown.pixel(1, 1), 0u);
}

} // namespace
