// SPDX-License-Identifier: MIT
#include "display/SpriteBuilder.h"

#include <QImage>

#include <gtest/gtest.h>

#include <memory>

namespace {

CTweet SampleTweet()
{
    CTweet tweet;
    tweet.m_strName = QStringLiteral("corvane_user");
    tweet.m_strText = QStringLiteral("帯の文字 Band text 123");
    return tweet;
}

// Pixels that differ between two sprites, or -1 when their sizes differ.
int PixelsOff(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return -1;
    int off = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            off += a.pixel(x, y) != b.pixel(x, y);
    return off;
}

// Pixels with any ink at all.
int InkedPixels(const QImage &sprite)
{
    int inked = 0;
    for (int y = 0; y < sprite.height(); ++y)
        for (int x = 0; x < sprite.width(); ++x)
            inked += qAlpha(sprite.pixel(x, y)) != 0;
    return inked;
}

} // namespace

// The band as it was drawn before its font could be chosen, kept in tests/data: without a
// choice it is drawn exactly so.
TEST(SpriteBuilderTest, DefaultFontDrawsAsBefore)
{
    for (const int ratio : { 1, 2 }) {
        SCOPED_TRACE(ratio);
        CSpriteBuilder builder;
        builder.SetDevicePixelRatio(ratio);
        const QImage expected(
            QStringLiteral(CORVANE_TEST_DATA "/band-default-sprite-%1x.png").arg(ratio));
        ASSERT_FALSE(expected.isNull());
        const std::unique_ptr<QImage> sprite = builder.Build(SampleTweet());
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(builder.GetBandHeight(), expected.height());
        // Kept straight; the band has always premultiplied it so.
        QImage premultiplied = expected.convertToFormat(QImage::Format_ARGB32);
        CSpriteBuilder::Premultiply(premultiplied);
        EXPECT_EQ(PixelsOff(*sprite, premultiplied), 0);
    }
}

TEST(SpriteBuilderTest, FontSizeAndOutlineChangeTheSprite)
{
    const CSpriteBuilder standard;
    const std::unique_ptr<QImage> base = standard.Build(SampleTweet());
    const int baseInk = InkedPixels(*base);
    struct Case
    {
        const char *name;
        CBandFont font;
        bool taller;
        bool moreInk;
        bool lessInk;
    } cases[] = {
        { "Larger", { CBandFont::DefaultFamily(), 40, 2 }, true, true, false },
        { "Smaller", { CBandFont::DefaultFamily(), 16, 2 }, false, false, true },
        { "WiderOutline", { CBandFont::DefaultFamily(), 27, 6 }, false, true, false },
        { "NoOutline", { CBandFont::DefaultFamily(), 27, 0 }, false, false, true },
        { "OtherFamily", { QStringLiteral("IPAGothic"), 27, 2 }, false, false, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CSpriteBuilder builder;
        builder.SetFont(c.font);
        const std::unique_ptr<QImage> sprite = builder.Build(SampleTweet());
        ASSERT_NE(sprite, nullptr);
        EXPECT_NE(PixelsOff(*sprite, *base), 0);
        EXPECT_EQ(builder.GetBandHeight() > standard.GetBandHeight(), c.taller);
        EXPECT_EQ(sprite->height(), builder.GetBandHeight());
        if (c.moreInk) {
            EXPECT_GT(InkedPixels(*sprite), baseInk);
        }
        if (c.lessInk) {
            EXPECT_LT(InkedPixels(*sprite), baseInk);
        }
        // Back to the default: as before.
        builder.SetFont(CBandFont());
        EXPECT_EQ(PixelsOff(*builder.Build(SampleTweet()), *base), 0);
    }
}

// The icon keeps its room however small the letters.
TEST(SpriteBuilderTest, SmallestFontStillHoldsTheWholeIcon)
{
    CSpriteBuilder builder;
    builder.SetFont({ CBandFont::DefaultFamily(), CBandFont::SizeMin, 2 });
    for (const int ratio : { 1, 2 }) {
        SCOPED_TRACE(ratio);
        builder.SetDevicePixelRatio(ratio);
        // Without a picture the icon's box is drawn in NoIconColor.
        const std::unique_ptr<QImage> sprite = builder.Build(SampleTweet());
        int box = 0;
        for (int y = 0; y < sprite->height(); ++y)
            for (int x = 0; x < builder.Scaled(CSpriteBuilder::IconWidth); ++x)
                box += sprite->pixel(x, y) == qPremultiply(CSpriteBuilder::NoIconColor);
        const int side = builder.Scaled(CSpriteBuilder::IconWidth);
        EXPECT_EQ(box, side * side);
    }
}
