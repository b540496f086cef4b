#include "display/BandRenderer.h"
#include "display/Tweets.h"
#include "settings/Settings.h"

#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

namespace {

constexpr int BandWidth = 400;

// Keeps its own copy of the band, updated only inside the changed rectangle, as a window would.
class CRecordingPresenter : public CBandRenderer::CPresenter
{
public:
    void Present(const CDibSection &frame, const QRect &changed) override
    {
        if (m_Shown.isNull()) {
            m_Shown = QImage(frame.GetWidth(), frame.GetHeight(), QImage::Format_ARGB32);
            m_Shown.fill(0);
        }
        for (int y = changed.top(); y <= changed.bottom(); ++y)
            std::memcpy(m_Shown.scanLine(y) + changed.left() * 4,
                        frame.GetBits() + y * frame.GetPitch() + changed.left() * 4,
                        changed.width() * 4);
        m_nCount++;
        m_Times.push_back(std::chrono::steady_clock::now());
    }

    QImage m_Shown;
    int m_nCount = 0;
    std::vector<std::chrono::steady_clock::time_point> m_Times;
};

std::unique_ptr<CTweet> MakeTweet(const QString &name, const QString &text, bool system = false,
                                  const QImage *image = nullptr)
{
    auto tweet = std::make_unique<CTweet>();
    tweet->m_strName = name;
    tweet->m_strText = text;
    tweet->m_bSystem = system;
    tweet->m_pImage = image;
    return tweet;
}

// What the band must show: every sprite copied at its place, premultiplied, the rest clear.
QImage ExpectedBand(const CBandRenderer &renderer, int width, int height)
{
    QImage band(width, height, QImage::Format_ARGB32);
    band.fill(0);
    for (const auto &sprite : renderer.GetSprites()) {
        const QImage &bitmap = *sprite->m_pBitmap;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < bitmap.width(); ++x) {
                const int bandX = sprite->m_nX + x;
                if (bandX < 0 || bandX >= width)
                    continue;
                const QRgb p = bitmap.pixel(x, y);
                const int a = qAlpha(p);
                band.setPixel(bandX, y,
                              qRgba(qRed(p) * a / 255, qGreen(p) * a / 255, qBlue(p) * a / 255, a));
            }
    }
    return band;
}

class BandRendererTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CTweets::GetInstance().Clear();
        ASSERT_TRUE(renderer.CreateFrame(BandWidth));
        height = renderer.GetBandHeight();
    }
    void TearDown() override { CTweets::GetInstance().Clear(); }

    std::vector<int> Positions() const
    {
        std::vector<int> xs;
        for (const auto &sprite : renderer.GetSprites())
            xs.push_back(sprite->m_nX);
        return xs;
    }

    CBandRenderer renderer;
    CRecordingPresenter presenter;
    int height = 0;
};

TEST_F(BandRendererTest, BandHeightComesFromBothLines)
{
    EXPECT_GT(renderer.GetNameHeight(), 15);
    EXPECT_GT(renderer.GetTextHeight(), renderer.GetNameHeight());
    EXPECT_EQ(height, 7 + renderer.GetNameHeight() + renderer.GetTextHeight());
}

TEST_F(BandRendererTest, SpriteMovesThreePixelsAndIsDroppedOnceFullyOut)
{
    CTweets::GetInstance().Push(MakeTweet("alice", "hello"));
    renderer.RunFrame(true, presenter);
    ASSERT_EQ(Positions(), std::vector<int> { BandWidth });
    const int spriteWidth = renderer.GetSprites().GetHead()->m_pBitmap->width();

    int x = BandWidth;
    while (x + spriteWidth >= -5) {
        renderer.RunFrame(true, presenter);
        x -= 3;
        if (x + spriteWidth < -5)
            break;
        ASSERT_EQ(Positions(), std::vector<int> { x }) << "x + w = " << x + spriteWidth;
    }
    // The first frame in which x + w < -5 drops it.
    EXPECT_TRUE(renderer.GetSprites().IsEmpty());
    EXPECT_LT(x + spriteWidth, -5);
    EXPECT_GE(x + 3 + spriteWidth, -5);
}

TEST_F(BandRendererTest, NextSpriteEntersOnlyWhenThereIsRoomAtTheRightEdge)
{
    for (int i = 0; i < 4; ++i)
        CTweets::GetInstance().Push(MakeTweet("bob", QString("tweet %1").arg(i)));
    int entered = 0;
    for (int frame = 0; frame < 400 && entered < 4; ++frame) {
        const CBandRenderer::CSprite *newest = renderer.GetSprites().GetTail();
        // Where the newest sprite's right edge is after this frame's move.
        const int newestRight = newest ? newest->m_nX - 3 + newest->m_pBitmap->width() : 0;
        renderer.RunFrame(true, presenter);
        if (renderer.GetSprites().GetTail() != newest) {
            ++entered;
            if (newest != nullptr) {
                const int gap = BandWidth - newestRight;
                EXPECT_GE(gap, 51) << "tweet " << entered;
                EXPECT_LE(gap, 53) << "tweet " << entered;
            }
        }
    }
    EXPECT_EQ(entered, 4);
}

TEST_F(BandRendererTest, OnlySystemMessagesComeOutBeforeStart)
{
    CTweets &queue = CTweets::GetInstance();
    queue.Push(MakeTweet("carol", "ordinary"));
    queue.PushFront(MakeTweet("システム", "greeting", true));

    renderer.RunFrame(false, presenter);
    ASSERT_EQ(renderer.GetSprites().GetCount(), 1u);
    const CBandRenderer::CSprite *greeting = renderer.GetSprites().GetTail();
    // The greeting leaves the band, yet the ordinary tweet waits while not started.
    for (int frame = 0; frame < 300; ++frame) {
        renderer.RunFrame(false, presenter);
        ASSERT_TRUE(renderer.GetSprites().IsEmpty()
                    || renderer.GetSprites().GetTail() == greeting);
    }
    ASSERT_TRUE(renderer.GetSprites().IsEmpty());
    renderer.RunFrame(true, presenter);
    EXPECT_EQ(renderer.GetSprites().GetCount(), 1u);
    EXPECT_EQ(queue.Pop(true), nullptr);
}

TEST_F(BandRendererTest, PresentedPixelsArePremultipliedAndMatchEverySprite)
{
    CTweets::GetInstance().Push(MakeTweet("dave", "first line of text"));
    CTweets::GetInstance().Push(MakeTweet("erin", "second"));
    for (int frame = 0; frame < 150; ++frame) {
        renderer.RunFrame(true, presenter);
        if (frame % 10 != 0 || presenter.m_Shown.isNull())
            continue;
        const QImage expected = ExpectedBand(renderer, BandWidth, height);
        ASSERT_EQ(presenter.m_Shown, expected) << "frame " << frame;
    }
}

TEST_F(BandRendererTest, IconBoxWithoutIconIsHalfWhite)
{
    CTweets::GetInstance().Push(MakeTweet("frank", "no icon"));
    for (int frame = 0; frame < 40; ++frame)
        renderer.RunFrame(true, presenter);
    const CBandRenderer::CSprite *sprite = renderer.GetSprites().GetHead();
    ASSERT_NE(sprite, nullptr);
    const int boxTop = (height - 48) / 2 + 1;
    EXPECT_EQ(sprite->m_pBitmap->pixel(24, boxTop + 24), 0x80FFFFFFu);
    EXPECT_EQ(qAlpha(sprite->m_pBitmap->pixel(24, boxTop - 1)), 0);
    // White at alpha 128 reaches the window as 128, 128, 128, 128.
    ASSERT_GE(sprite->m_nX + 24, 0);
    EXPECT_EQ(presenter.m_Shown.pixel(sprite->m_nX + 24, boxTop + 24), 0x80808080u);
}

TEST_F(BandRendererTest, IconIsScaledIntoTheBox)
{
    QImage icon(96, 96, QImage::Format_ARGB32);
    icon.fill(0xFFFF0000);
    CTweet tweet;
    tweet.m_pImage = &icon;
    tweet.m_strName = "gina";
    const auto sprite = renderer.BuildSprite(tweet);
    const int boxTop = (height - 48) / 2 + 1;
    EXPECT_EQ(sprite->m_pBitmap->pixel(0, boxTop), 0xFFFF0000u);
    EXPECT_EQ(sprite->m_pBitmap->pixel(47, boxTop + 47), 0xFFFF0000u);
    EXPECT_EQ(qAlpha(sprite->m_pBitmap->pixel(48, boxTop + 24)), 0);
    EXPECT_EQ(qAlpha(sprite->m_pBitmap->pixel(20, boxTop - 1)), 0);
}

// Counts pixels of one exact colour within rows [top, bottom).
int CountColor(const QImage &image, QRgb color, int top, int bottom)
{
    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < image.width(); ++x)
            count += image.pixel(x, y) == color;
    return count;
}

// Pixels of the black rim: visible and dark.
int CountDark(const QImage &image, int top, int bottom)
{
    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = 54; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            count += qAlpha(p) >= 0x40 && std::max({ qRed(p), qGreen(p), qBlue(p) }) < 0x40;
        }
    return count;
}

// Rows that hold any ink right of the icon box.
std::pair<int, int> InkRows(const QImage &image, int top, int bottom)
{
    int first = -1, last = -1;
    for (int y = top; y < bottom; ++y)
        for (int x = 54; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0) {
                if (first < 0)
                    first = y;
                last = y;
                break;
            }
    return { first, last };
}

TEST_F(BandRendererTest, LinesAreOutlinedAndFilledWithTheirColours)
{
    constexpr QRgb Keyword = 0xFF20C040;
    struct Case
    {
        const char *name;
        QString screenName;
        QString text;
        QRgb textFill;
    };
    const Case cases[] = {
        { "no keyword", "hana", "ＷＷＷ plain", 0xFFFFFFFF },
        { "keyword in text", "hana", "ＷＷＷ match", Keyword },
        { "keyword only in name", "match", "ＷＷＷ plain", Keyword },
    };
    QTemporaryDir folder;
    CSettings settings(folder.filePath("Setting.ini"));
    settings.m_strKeywordColors = "match=#20C040";
    settings.ParseKeywordColors();
    renderer.SetKeywordColorLookup([&settings](const QString &name, const QString &text) {
        return settings.GetKeywordColor(name, text);
    });
    const int nameBottom = 3 + renderer.GetNameHeight();
    for (const Case &c : cases) {
        const auto sprite = renderer.BuildSprite(*MakeTweet(c.screenName, c.text));
        const QImage &image = *sprite->m_pBitmap;
        ASSERT_EQ(image.height(), height) << c.name;
        EXPECT_GT(CountColor(image, CBandRenderer::NameColor, 0, nameBottom), 10) << c.name;
        EXPECT_EQ(CountColor(image, CBandRenderer::NameColor, nameBottom + 1, height), 0) << c.name;
        EXPECT_GT(CountColor(image, c.textFill, nameBottom, height), 50) << c.name;
        EXPECT_EQ(CountColor(image, c.textFill, 0, 3), 0) << c.name;
        // Black rims around both lines.
        EXPECT_GT(CountDark(image, 0, nameBottom), 5) << c.name;
        EXPECT_GT(CountColor(image, 0xFF000000, nameBottom, height), 5) << c.name;
    }
}

TEST_F(BandRendererTest, LinesSitBelowTheirTopsNotAboveThem)
{
    // Without the ascent the name would be drawn above the bitmap and the text over the name.
    const auto nameOnly = renderer.BuildSprite(*MakeTweet("Hgあ", ""));
    const auto [nameTop, nameBottomRow] = InkRows(*nameOnly->m_pBitmap, 0, height);
    const int nameBottom = 3 + renderer.GetNameHeight();
    EXPECT_GE(nameTop, 1);
    EXPECT_LT(nameBottomRow, nameBottom + 1);

    const auto textOnly = renderer.BuildSprite(*MakeTweet("", "Hgあ"));
    const auto [textTop, textBottomRow] = InkRows(*textOnly->m_pBitmap, 0, height);
    EXPECT_GE(textTop, nameBottom - 1);
    EXPECT_LE(textBottomRow, height - 1);
    EXPECT_GT(textBottomRow, height - 12);
}

TEST_F(BandRendererTest, SpriteIsAsWideAsItsLongerLinePlusIconAndMargin)
{
    const auto shortText = renderer.BuildSprite(*MakeTweet("a", "b"));
    const auto longText = renderer.BuildSprite(*MakeTweet("a", "a much longer line of text"));
    const auto longName = renderer.BuildSprite(*MakeTweet("a much longer screen name", "b"));
    EXPECT_GT(shortText->m_pBitmap->width(), 59);
    EXPECT_GT(longText->m_pBitmap->width(), shortText->m_pBitmap->width() + 100);
    EXPECT_GT(longName->m_pBitmap->width(), shortText->m_pBitmap->width() + 100);
}

TEST_F(BandRendererTest, EmptyBandIsPresentedOnceAndThenLeftAlone)
{
    for (int frame = 0; frame < 5; ++frame)
        EXPECT_FALSE(renderer.RunFrame(true, presenter));
    EXPECT_EQ(presenter.m_nCount, 0);

    CTweets::GetInstance().Push(MakeTweet("ivan", "x"));
    int frames = 0;
    while (renderer.RunFrame(true, presenter) || renderer.GetSprites().GetCount() > 0)
        ASSERT_LT(++frames, 1000);
    // The frame that removed the last sprite was presented, fully transparent.
    const int presented = presenter.m_nCount;
    EXPECT_GT(presented, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < BandWidth; ++x)
            ASSERT_EQ(presenter.m_Shown.pixel(x, y), 0u) << x << "," << y;
    for (int frame = 0; frame < 5; ++frame)
        EXPECT_FALSE(renderer.RunFrame(true, presenter));
    EXPECT_EQ(presenter.m_nCount, presented);
}

TEST(BandPremultiplyTest, RoundsDownForEveryChannelAndAlpha)
{
    CDibSection dib;
    ASSERT_TRUE(dib.Create(256, 256, 32));
    for (int a = 0; a < 256; ++a)
        for (int c = 0; c < 256; ++c) {
            auto *pixel = dib.GetBits() + a * dib.GetPitch() + c * 4;
            pixel[0] = static_cast<std::uint8_t>(c);
            pixel[1] = static_cast<std::uint8_t>(255 - c);
            pixel[2] = static_cast<std::uint8_t>(c);
            pixel[3] = static_cast<std::uint8_t>(a);
        }
    CBandRenderer::Premultiply(dib, 0, 256);
    for (int a = 0; a < 256; ++a)
        for (int c = 0; c < 256; ++c) {
            const auto *pixel = dib.GetBits() + a * dib.GetPitch() + c * 4;
            ASSERT_EQ(pixel[0], c * a / 255) << c << "," << a;
            ASSERT_EQ(pixel[1], (255 - c) * a / 255) << c << "," << a;
            ASSERT_EQ(pixel[2], c * a / 255) << c << "," << a;
            ASSERT_EQ(pixel[3], a);
        }
}

TEST(BandPacingTest, NextFrameStartsSeventeenMillisecondsOnAndAfterAtLeastOneSleep)
{
    using std::chrono::milliseconds;
    const CBandRenderer::Clock::time_point t0 {};
    struct Case
    {
        const char *name;
        milliseconds work;
        bool idle;
        milliseconds next;
    };
    const Case cases[] = {
        { "quick frame waits out the period", milliseconds(2), false, milliseconds(17) },
        { "frame of exactly 16 ms", milliseconds(16), false, milliseconds(17) },
        { "frame of 17 ms still sleeps 1 ms", milliseconds(17), false, milliseconds(18) },
        { "slow frame sleeps 1 ms", milliseconds(40), false, milliseconds(41) },
        { "empty band looks at the queue less often", milliseconds(0), true, milliseconds(100) },
    };
    for (const Case &c : cases)
        EXPECT_EQ(CBandRenderer::NextFrameStart(t0, t0 + c.work, c.idle), t0 + c.next) << c.name;
}

// Counts frames handed over by the render thread.
class CCountingPresenter : public CBandRenderer::CPresenter
{
public:
    void Present(const CDibSection &, const QRect &) override { m_nCount++; }

    std::atomic<int> m_nCount { 0 };
};

TEST(BandPacingTest, LoopRunsFramesUntilStopped)
{
    CTweets::GetInstance().Clear();
    CBandRenderer renderer;
    ASSERT_TRUE(renderer.CreateFrame(200));
    CTweets::GetInstance().Push(MakeTweet("jun", "moving along"));
    CCountingPresenter presenter;
    std::atomic<bool> stop { false };
    std::atomic<bool> started { true };
    std::thread thread([&] { renderer.Run(stop, started, presenter); });
    for (int wait = 0; wait < 500 && presenter.m_nCount < 5; ++wait)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    stop = true;
    thread.join();
    EXPECT_GE(presenter.m_nCount, 5);
}

} // namespace
