// SPDX-License-Identifier: MIT
#include "display/SpriteBuilder.h"
#include "service/Icons.h"

#include <QBuffer>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

namespace {

QByteArray ReadFixture(const char *name)
{
    QFile file(QStringLiteral(CORVANE_TEST_DATA "/") + QLatin1String(name));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray Encode(const QImage &image, const char *format)
{
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return data;
}

QImage Filled(int width, int height, QImage::Format format, QColor colour)
{
    QImage image(width, height, format);
    image.fill(colour);
    return image;
}

TEST(IconsDecodeTest, OnlyAvatarFormatsOfBoundedSizeAreDecoded)
{
    const QColor red(200, 60, 30);
    const QImage plain = Filled(64, 64, QImage::Format_RGB32, red);
    const struct
    {
        const char *name;
        QByteArray data;
        // The colour the band would show; invalid when the picture is refused.
        QColor colour;
    } cases[] = {
        { "PNG at the band's size", ReadFixture("icon-48.png"), red },
        { "PNG of another size", Encode(Filled(400, 300, QImage::Format_RGB32, red), "PNG"), red },
        { "JPEG", Encode(plain, "JPEG"), red },
        { "GIF", ReadFixture("icon-red.gif"), QColor(255, 0, 0) },
        // Many servers keep avatars as WebP whatever the address says.
        { "WebP", Encode(plain, "WEBP"), red },
        // Formats Qt would decode that no avatar comes in.
        { "SVG", ReadFixture("icon.svg"), QColor() },
        { "BMP", Encode(plain, "BMP"), QColor() },
        { "PPM", Encode(plain, "PPM"), QColor() },
        { "XPM", Encode(plain, "XPM"), QColor() },
        { "ICO", Encode(plain, "ICO"), QColor() },
        { "text", ReadFixture("profile-rules.ini"), QColor() },
        // A few kilobytes that claim 3000 x 3000 pixels: more than decoding may allocate.
        { "decompression bomb", ReadFixture("icon-bomb.png"), QColor() },
        // Within the allocation limit; the pixel count alone refuses it.
        { "more pixels than an icon needs",
            Encode(Filled(1500, 1500, QImage::Format_RGB32, red), "PNG"), QColor() },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.data.isEmpty());
        const QImage icon = CIcons::Decode(c.data, CSpriteBuilder::IconWidth);
        if (!c.colour.isValid()) {
            EXPECT_TRUE(icon.isNull());
            continue;
        }
        ASSERT_FALSE(icon.isNull());
        // Kept at the size the band draws, whatever size was uploaded.
        EXPECT_EQ(icon.size(), QSize(48, 48));
        const QColor centre = icon.pixelColor(24, 24);
        // JPEG is lossy.
        EXPECT_NEAR(centre.red(), c.colour.red(), 4);
        EXPECT_NEAR(centre.green(), c.colour.green(), 4);
        EXPECT_NEAR(centre.blue(), c.colour.blue(), 4);
    }
}

// The cache keeps icons at the size its owner draws them.
TEST(IconsDecodeTest, IconsAreKeptAtTheirOwnersSize)
{
    const QByteArray data = Encode(Filled(400, 300, QImage::Format_RGB32, Qt::red), "PNG");
    for (const int side : { 16, 48, 96 })
        EXPECT_EQ(CIcons::Decode(data, side).size(), QSize(side, side)) << side;
}

} // namespace
