// SPDX-License-Identifier: MIT
#include "display/BandRenderer.h"
#include "display/Tweets.h"

#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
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
                                  const QImage &image = QImage())
{
    auto tweet = std::make_unique<CTweet>();
    tweet->m_strName = name;
    tweet->m_strText = text;
    tweet->m_bSystem = system;
    tweet->m_image = image;
    return tweet;
}

// What the band must show: every sprite's premultiplied pixels at its place, the rest clear.
QImage ExpectedBand(const CBandRenderer &renderer, int width, int height)
{
    QImage band(width, height, QImage::Format_ARGB32);
    band.fill(0);
    for (const auto &sprite : renderer.GetSprites()) {
        const QImage &bitmap = *sprite->m_pBitmap;
        EXPECT_EQ(bitmap.format(), QImage::Format_ARGB32_Premultiplied);
        for (int y = 0; y < height; ++y) {
            const auto *row = reinterpret_cast<const QRgb *>(bitmap.constScanLine(y));
            for (int x = 0; x < bitmap.width(); ++x) {
                const int bandX = sprite->m_nX + x;
                if (bandX >= 0 && bandX < width)
                    band.setPixel(bandX, y, row[x]);
            }
        }
    }
    return band;
}

// Frames at a device pixel ratio: every distance of the band is scaled by it.
class BandRendererTest : public ::testing::TestWithParam<double>
{
protected:
    void SetUp() override
    {
        CTweets::GetInstance().Clear();
        width = qRound(BandWidth * Ratio());
        ASSERT_TRUE(renderer.CreateFrame(width, Ratio()));
        height = renderer.GetBandHeight();
    }
    void TearDown() override { CTweets::GetInstance().Clear(); }

    static double Ratio() { return GetParam(); }
    int Scaled(int pixels) const { return renderer.GetSpriteBuilder().Scaled(pixels); }
    std::unique_ptr<QImage> Build(const CTweet &tweet) const
    {
        return renderer.GetSpriteBuilder().Build(tweet);
    }

    std::vector<int> Positions() const
    {
        std::vector<int> xs;
        for (const auto &sprite : renderer.GetSprites())
            xs.push_back(sprite->m_nX);
        return xs;
    }

    CBandRenderer renderer;
    CRecordingPresenter presenter;
    int width = 0;
    int height = 0;
};

INSTANTIATE_TEST_SUITE_P(DevicePixelRatios, BandRendererTest, ::testing::Values(1.0, 1.5, 2.0));

TEST_P(BandRendererTest, BandHeightComesFromBothLinesScaled)
{
    const CSpriteBuilder &builder = renderer.GetSpriteBuilder();
    EXPECT_GT(builder.GetNameHeight(), Scaled(15));
    EXPECT_GT(builder.GetTextHeight(), builder.GetNameHeight());
    EXPECT_EQ(height, Scaled(1) + 2 * Scaled(3) + builder.GetNameHeight() + builder.GetTextHeight());
    const CSpriteBuilder unscaled;
    EXPECT_EQ(builder.GetNameHeight(), qRound(unscaled.GetNameHeight() * Ratio()));
    EXPECT_EQ(builder.GetTextHeight(), qRound(unscaled.GetTextHeight() * Ratio()));
    if (Ratio() == 2.0) {
        EXPECT_EQ(height, 2 * unscaled.GetBandHeight());
    }
    EXPECT_EQ(renderer.GetFrame().GetHeight(), height);
    EXPECT_EQ(renderer.GetFrame().GetWidth(), width);
}

TEST_P(BandRendererTest, SpriteMovesThreePixelsScaledAndIsDroppedOnceFullyOut)
{
    CTweets::GetInstance().Push(MakeTweet("alice", "hello"));
    renderer.RunFrame(true, presenter);
    ASSERT_EQ(Positions(), std::vector<int> { width });
    const int spriteWidth = renderer.GetSprites().GetHead()->m_pBitmap->width();

    // Whole pixels each frame, yet as fast as 3 * ratio on average.
    const double exact = 3 * Ratio();
    int x = width;
    for (int frame = 1; !renderer.GetSprites().IsEmpty(); ++frame) {
        ASSERT_LT(frame, 2000);
        renderer.RunFrame(true, presenter);
        if (renderer.GetSprites().IsEmpty())
            break;
        const int next = renderer.GetSprites().GetHead()->m_nX;
        EXPECT_TRUE(x - next == std::floor(exact) || x - next == std::ceil(exact)) << x - next;
        EXPECT_LT(std::abs(width - next - frame * exact), 1.0) << "frame " << frame;
        x = next;
        ASSERT_GE(x + spriteWidth, -Scaled(5)) << "still there although out";
    }
    // The first frame in which x + w < -5 (scaled) drops it.
    EXPECT_LT(x - std::ceil(exact) + spriteWidth, -Scaled(5));
}

// Every speed offered moves by whole device pixels, never more than one apart from frame to
// frame, and as far on average as the speed says.
TEST_P(BandRendererTest, EverySpeedMovesSmoothlyAtItsPace)
{
    for (const int percent : { 50, 100, 150, 200 }) {
        SCOPED_TRACE(percent);
        renderer.GetSprites().RemoveAll();
        renderer.SetSpeed(percent);
        CTweets::GetInstance().Push(MakeTweet("alice", "hello"));
        renderer.RunFrame(true, presenter);
        ASSERT_EQ(Positions(), std::vector<int> { width });
        const double exact = 3 * Ratio() * percent / 100;
        int x = width;
        for (int frame = 1; frame <= 40; ++frame) {
            renderer.RunFrame(true, presenter);
            ASSERT_FALSE(renderer.GetSprites().IsEmpty());
            const int next = renderer.GetSprites().GetHead()->m_nX;
            EXPECT_TRUE(x - next == std::floor(exact) || x - next == std::ceil(exact))
                << x - next << " in frame " << frame;
            EXPECT_LT(std::abs(width - next - frame * exact), 1.0) << "frame " << frame;
            x = next;
        }
    }
}

// While more lines wait than the band shows, it runs up to twice as fast; lines that may not be
// taken yet (polling stopped) do not hurry it.
TEST_P(BandRendererTest, WaitingLinesHurryTheBandOnlyWhileTheyMayBeTaken)
{
    renderer.SetSpeed(50);
    for (int i = 0; i < 8; ++i)
        CTweets::GetInstance().Push(MakeTweet("bob", QString("tweet %1").arg(i)));
    renderer.RunFrame(true, presenter);
    ASSERT_EQ(renderer.GetSprites().GetCount(), 1u);
    const double chosen = 3 * Ratio() * 0.5;
    const auto moved = [&](bool takeAny) {
        const int before = renderer.GetSprites().GetHead()->m_nX;
        int frames = 0;
        for (; frames < 20; ++frames)
            renderer.RunFrame(takeAny, presenter);
        return static_cast<double>(before - renderer.GetSprites().GetHead()->m_nX) / frames;
    };
    // Seven wait, one shows: twice the chosen speed.
    EXPECT_NEAR(moved(true), 2 * chosen, 0.1);
    EXPECT_NEAR(moved(false), chosen, 0.1);
}

TEST(BandCatchUpTest, FactorByWaitingAndShownLines)
{
    struct Case
    {
        const char *name;
        std::size_t waiting;
        std::size_t shown;
        double factor;
    } cases[] = {
        { "NothingWaits", 0, 3, 1.0 },
        { "EmptyBandOneWaits", 1, 0, 1.0 },
        { "EmptyBandCountsAsOneLine", 2, 0, 2.0 },
        { "AsManyWaitAsShow", 3, 3, 1.0 },
        { "OneMoreThanShow", 4, 3, 1.0 + 1.0 / 3 },
        { "HalfAScreenMore", 6, 4, 1.5 },
        { "TwiceAsManyAsShow", 6, 3, 2.0 },
        { "FloodStaysAtTwice", 5000, 3, 2.0 },
        { "OneShowsOneWaits", 1, 1, 1.0 },
        { "OneShowsTwoWait", 2, 1, 2.0 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(CBandRenderer::CatchUpFactor(c.waiting, c.shown), c.factor);
    }
}

// A new font drops the sprites drawn in the old one and makes the frame as high as the band now
// is, as wide as before.
TEST_P(BandRendererTest, NewFontGivesAFrameOfTheNewHeight)
{
    CTweets::GetInstance().Push(MakeTweet("alice", "hello"));
    renderer.RunFrame(true, presenter);
    ASSERT_EQ(renderer.GetSprites().GetCount(), 1u);
    ASSERT_TRUE(renderer.SetFont({ CBandFont::DefaultFamily(), 40, 4 }));
    EXPECT_TRUE(renderer.GetSprites().IsEmpty());
    EXPECT_GT(renderer.GetBandHeight(), height);
    EXPECT_EQ(renderer.GetFrame().GetHeight(), renderer.GetBandHeight());
    EXPECT_EQ(renderer.GetFrame().GetWidth(), width);
    CTweets::GetInstance().Push(MakeTweet("alice", "in the new font"));
    renderer.RunFrame(true, presenter);
    ASSERT_EQ(renderer.GetSprites().GetCount(), 1u);
    EXPECT_EQ(renderer.GetSprites().GetHead()->m_pBitmap->height(), renderer.GetBandHeight());
}

TEST_P(BandRendererTest, NextSpriteEntersOnlyWhenThereIsRoomAtTheRightEdge)
{
    for (int i = 0; i < 4; ++i)
        CTweets::GetInstance().Push(MakeTweet("bob", QString("tweet %1").arg(i)));
    // 51 to 56 pixels of band between two sprites at a ratio of 1: the lines waiting behind
    // the one shown make the band catch up with up to twice its step.
    const int fewest = Scaled(50) + 1;
    const int most = Scaled(50) + static_cast<int>(std::ceil(2 * 3 * Ratio()));
    int entered = 0;
    for (int frame = 0; frame < 1000 && entered < 4; ++frame) {
        const CBandRenderer::CSprite *newest = renderer.GetSprites().GetTail();
        renderer.RunFrame(true, presenter);
        if (renderer.GetSprites().GetTail() != newest) {
            ++entered;
            if (newest != nullptr) {
                const int gap = width - (newest->m_nX + newest->m_pBitmap->width());
                EXPECT_GE(gap, fewest) << "tweet " << entered;
                EXPECT_LE(gap, most) << "tweet " << entered;
            }
        }
    }
    EXPECT_EQ(entered, 4);
}

TEST_P(BandRendererTest, OnlySystemMessagesComeOutBeforeStart)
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

TEST_P(BandRendererTest, PresentedPixelsArePremultipliedAndMatchEverySprite)
{
    CTweets::GetInstance().Push(MakeTweet("dave", "first line of text"));
    CTweets::GetInstance().Push(MakeTweet("erin", "second"));
    for (int frame = 0; frame < 150; ++frame) {
        renderer.RunFrame(true, presenter);
        if (frame % 10 != 0 || presenter.m_Shown.isNull())
            continue;
        const QImage expected = ExpectedBand(renderer, width, height);
        ASSERT_EQ(presenter.m_Shown, expected) << "frame " << frame;
    }
}

TEST_P(BandRendererTest, IconBoxWithoutIconIsHalfWhite)
{
    CTweets::GetInstance().Push(MakeTweet("frank", "no icon"));
    for (int frame = 0; frame < 40; ++frame)
        renderer.RunFrame(true, presenter);
    const CBandRenderer::CSprite *sprite = renderer.GetSprites().GetHead();
    ASSERT_NE(sprite, nullptr);
    const int boxTop = (height - Scaled(48)) / 2 + Scaled(1);
    const QImage &bitmap = *sprite->m_pBitmap;
    // White at alpha 128, premultiplied: 128, 128, 128, 128, as it reaches the window.
    EXPECT_EQ(bitmap.pixel(Scaled(24), boxTop + Scaled(24)), 0x80808080u);
    // Sharp edges: every pixel of the box is the box's colour, the ones around it clear.
    EXPECT_EQ(bitmap.pixel(0, boxTop), 0x80808080u);
    EXPECT_EQ(bitmap.pixel(Scaled(48) - 1, boxTop + Scaled(48) - 1), 0x80808080u);
    EXPECT_EQ(qAlpha(bitmap.pixel(Scaled(24), boxTop - 1)), 0);
    EXPECT_EQ(qAlpha(bitmap.pixel(Scaled(48), boxTop + Scaled(24))), 0);
    ASSERT_GE(sprite->m_nX + Scaled(24), 0);
    EXPECT_EQ(presenter.m_Shown.pixel(sprite->m_nX + Scaled(24), boxTop + Scaled(24)),
              0x80808080u);
}

TEST_P(BandRendererTest, IconIsScaledIntoTheBox)
{
    QImage icon(96, 96, QImage::Format_ARGB32);
    icon.fill(0xFFFF0000);
    CTweet tweet;
    tweet.m_image = icon;
    tweet.m_strName = "gina";
    const auto bitmap = Build(tweet);
    const int boxTop = (height - Scaled(48)) / 2 + Scaled(1);
    const int box = Scaled(48);
    EXPECT_EQ(bitmap->pixel(0, boxTop), 0xFFFF0000u);
    EXPECT_EQ(bitmap->pixel(box - 1, boxTop + box - 1), 0xFFFF0000u);
    EXPECT_EQ(qAlpha(bitmap->pixel(box, boxTop + box / 2)), 0);
    EXPECT_EQ(qAlpha(bitmap->pixel(box / 2, boxTop - 1)), 0);
    EXPECT_EQ(qAlpha(bitmap->pixel(box / 2, boxTop + box)), 0);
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

// Pixels of the black rim right of left: visible and dark.
int CountDark(const QImage &image, int left, int top, int bottom)
{
    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            count += qAlpha(p) >= 0x40 && std::max({ qRed(p), qGreen(p), qBlue(p) }) < 0x40;
        }
    return count;
}

// Rows that hold any ink right of left.
std::pair<int, int> InkRows(const QImage &image, int left, int top, int bottom)
{
    int first = -1, last = -1;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) != 0) {
                if (first < 0)
                    first = y;
                last = y;
                break;
            }
    return { first, last };
}

TEST_P(BandRendererTest, LinesAreOutlinedAndFilledWithTheirColours)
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
    // Handed over as the settings' owner does, taken by the next frame.
    renderer.SetKeywordColors(CKeywordColors::Parse("match=#20C040"));
    renderer.RunFrame(true, presenter);
    const int nameBottom = Scaled(3) + renderer.GetSpriteBuilder().GetNameHeight();
    const int textLeft = Scaled(54);
    // Fill and rim grow with the square of the ratio.
    const double area = Ratio() * Ratio();
    for (const Case &c : cases) {
        const auto sprite = Build(*MakeTweet(c.screenName, c.text));
        const QImage &image = *sprite;
        ASSERT_EQ(image.height(), height) << c.name;
        EXPECT_GT(CountColor(image, CSpriteBuilder::NameColor, 0, nameBottom), 10 * area) << c.name;
        EXPECT_EQ(CountColor(image, CSpriteBuilder::NameColor, nameBottom + 1, height), 0) << c.name;
        EXPECT_GT(CountColor(image, c.textFill, nameBottom, height), 50 * area) << c.name;
        EXPECT_EQ(CountColor(image, c.textFill, 0, Scaled(3)), 0) << c.name;
        // Black rims around both lines.
        EXPECT_GT(CountDark(image, textLeft, 0, nameBottom), 5 * area) << c.name;
        EXPECT_GT(CountColor(image, 0xFF000000, nameBottom, height), 5 * area) << c.name;
    }
}

TEST_P(BandRendererTest, LinesSitBelowTheirTopsNotAboveThem)
{
    // Without the ascent the name would be drawn above the bitmap and the text over the name.
    const int textLeft = Scaled(54);
    const auto nameOnly = Build(*MakeTweet("Hgあ", ""));
    const auto [nameTop, nameBottomRow] = InkRows(*nameOnly, textLeft, 0, height);
    const int nameBottom = Scaled(3) + renderer.GetSpriteBuilder().GetNameHeight();
    EXPECT_GE(nameTop, 1);
    // The rim, half the pen, reaches into the line space; scaled up, the line's height, measured
    // at 1 and rounded down there, leaves the glyphs a pixel or two more.
    EXPECT_LE(nameBottomRow, nameBottom + (Ratio() == 1.0 ? 0 : Scaled(1)));

    const auto textOnly = Build(*MakeTweet("", "Hgあ"));
    const auto [textTop, textBottomRow] = InkRows(*textOnly, textLeft, 0, height);
    EXPECT_GE(textTop, nameBottom - Scaled(1));
    EXPECT_LE(textBottomRow, height - 1);
    EXPECT_GT(textBottomRow, height - Scaled(12));
}

TEST_P(BandRendererTest, SpriteIsAsWideAsItsLongerLinePlusIconAndMargin)
{
    const auto shortText = Build(*MakeTweet("a", "b"));
    const auto longText = Build(*MakeTweet("a", "a much longer line of text"));
    const auto longName = Build(*MakeTweet("a much longer screen name", "b"));
    EXPECT_GT(shortText->width(), Scaled(59));
    EXPECT_GT(longText->width(), shortText->width() + Scaled(100));
    EXPECT_GT(longName->width(), shortText->width() + Scaled(100));
}

TEST_P(BandRendererTest, HugeLinesAreCutToFourBandWidths)
{
    const struct
    {
        const char *name;
        QString text;
    } cases[] = {
        { "wide characters", QString(1'000'000, QChar(0x3042)) },
        { "narrow characters", QString(1'000'000, QLatin1Char('i')) },
        { "words", QStringLiteral("word ").repeated(200'000) },
        { "characters beyond the basic plane", QStringLiteral("\U0001F600").repeated(500'000) },
    };
    const int most = 4 * width;
    for (const auto &c : cases) {
        const auto text = Build(*MakeTweet("someone", c.text));
        ASSERT_NE(text, nullptr) << c.name;
        EXPECT_LE(text->width(), most) << c.name;
        // Cut close to the limit, not long before it.
        EXPECT_GT(text->width(), most - Scaled(80)) << c.name;
        const auto name = Build(*MakeTweet(c.text, "short"));
        ASSERT_NE(name, nullptr) << c.name;
        EXPECT_LE(name->width(), most) << c.name;
        EXPECT_GT(name->width(), most - Scaled(80)) << c.name;
    }
    // A line that fits is left whole: the same sprite as without any limit.
    CSpriteBuilder unlimited;
    unlimited.SetDevicePixelRatio(Ratio());
    const auto tweet = MakeTweet("someone", QString(50, QChar(0x3042)));
    EXPECT_EQ(*Build(*tweet), *unlimited.Build(*tweet));
}

TEST_P(BandRendererTest, EmptyBandIsPresentedOnceAndThenLeftAlone)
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
        for (int x = 0; x < width; ++x)
            ASSERT_EQ(presenter.m_Shown.pixel(x, y), 0u) << x << "," << y;
    for (int frame = 0; frame < 5; ++frame)
        EXPECT_FALSE(renderer.RunFrame(true, presenter));
    EXPECT_EQ(presenter.m_nCount, presented);
}

TEST(BandPremultiplyTest, RoundsDownForEveryChannelAndAlpha)
{
    QImage image(256, 256, QImage::Format_ARGB32);
    for (int a = 0; a < 256; ++a)
        for (int c = 0; c < 256; ++c)
            image.setPixel(c, a, qRgba(c, 255 - c, c, a));
    CSpriteBuilder::Premultiply(image);
    ASSERT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
    for (int a = 0; a < 256; ++a) {
        const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(a));
        for (int c = 0; c < 256; ++c) {
            ASSERT_EQ(qBlue(row[c]), c * a / 255) << c << "," << a;
            ASSERT_EQ(qGreen(row[c]), (255 - c) * a / 255) << c << "," << a;
            ASSERT_EQ(qRed(row[c]), c * a / 255) << c << "," << a;
            ASSERT_EQ(qAlpha(row[c]), a);
        }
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
        milliseconds next;
    };
    const Case cases[] = {
        { "quick frame waits out the period", milliseconds(2), milliseconds(17) },
        { "frame of exactly 16 ms", milliseconds(16), milliseconds(17) },
        { "frame of 17 ms still sleeps 1 ms", milliseconds(17), milliseconds(18) },
        { "slow frame sleeps 1 ms", milliseconds(40), milliseconds(41) },
    };
    for (const Case &c : cases)
        EXPECT_EQ(CBandRenderer::NextFrameStart(t0, t0 + c.work), t0 + c.next) << c.name;
}

// Counts frames handed over by the render thread.
class CCountingPresenter : public CBandRenderer::CPresenter
{
public:
    void Present(const CDibSection &, const QRect &) override { m_nCount++; }

    std::atomic<int> m_nCount { 0 };
};

// The render loop on a thread of its own, as the band's window runs it, counting its turns.
class BandLoopTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CTweets::GetInstance().Clear();
        ASSERT_TRUE(renderer.CreateFrame(Width));
        renderer.SetTurnHook([this] {
            if (++turns == 1 && onFirstTurn)
                onFirstTurn();
        });
    }
    void TearDown() override
    {
        StopLoop();
        CTweets::GetInstance().Clear();
    }

    void StartLoop()
    {
        ended = false;
        thread = std::thread([this] {
            renderer.Run(stop, started, presenter);
            ended = true;
        });
    }
    void StopLoop()
    {
        stop = true;
        renderer.Wake();
        if (thread.joinable())
            thread.join();
    }
    // True once the loop has taken no turn for a while: it sleeps.
    bool SettlesAsleep()
    {
        for (int tries = 0; tries < 20; ++tries) {
            const int before = turns;
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            if (turns > 0 && turns == before)
                return true;
        }
        return false;
    }
    static bool WaitUntil(const std::function<bool()> &done, int timeoutMs)
    {
        for (int waited = 0; !done(); waited += 10) {
            if (waited > timeoutMs)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }

    static constexpr int Width = 200;
    CBandRenderer renderer;
    CCountingPresenter presenter;
    std::atomic<bool> stop { false };
    std::atomic<bool> started { true };
    std::atomic<bool> ended { false };
    std::atomic<int> turns { 0 };
    // Runs on the render thread after the first turn's look, before the loop sleeps.
    std::function<void()> onFirstTurn;
    std::thread thread;
};

TEST_F(BandLoopTest, LoopRunsFramesUntilStopped)
{
    CTweets::GetInstance().Push(MakeTweet("jun", "moving along"));
    StartLoop();
    EXPECT_TRUE(WaitUntil([&] { return presenter.m_nCount >= 5; }, 5000));
    StopLoop();
    const int count = presenter.m_nCount;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(presenter.m_nCount, count);
}

// Held (paused or hidden), the loop runs no frame: nothing moves, nothing is taken from the
// queue and nothing is drawn, until it is let go.
TEST_F(BandLoopTest, HeldLoopRunsNoFrameAndTakesNoLine)
{
    CTweets::GetInstance().Push(MakeTweet("jun", "waits"));
    renderer.SetHeld(true);
    StartLoop();
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    StopLoop();
    EXPECT_EQ(presenter.m_nCount, 0);
    EXPECT_TRUE(renderer.GetSprites().IsEmpty());
    EXPECT_EQ(CTweets::GetInstance().GetCount(), 1u);

    renderer.SetHeld(false);
    stop = false;
    StartLoop();
    EXPECT_TRUE(WaitUntil([&] { return presenter.m_nCount > 0; }, 5000));
}

TEST_F(BandLoopTest, SpritesAreBuiltOffTheRenderThread)
{
    std::mutex lock;
    std::vector<std::thread::id> builders;
    renderer.GetSpriteBuilder().SetKeywordColorLookup([&](const QString &, const QString &) {
        std::lock_guard guard(lock);
        builders.push_back(std::this_thread::get_id());
        return 0xFFFFFFFFu;
    });
    for (const char *text : { "one", "two", "three" })
        CTweets::GetInstance().Push(MakeTweet("kai", text));
    StartLoop();
    EXPECT_TRUE(WaitUntil([] { return CTweets::GetInstance().GetCount() == 0; }, 20000));
    const std::thread::id renderThread = thread.get_id();
    StopLoop();
    std::lock_guard guard(lock);
    ASSERT_GE(builders.size(), 3u);
    for (const std::thread::id &id : builders)
        EXPECT_NE(id, renderThread);
}

TEST_F(BandLoopTest, MillionCharacterStatusKeepsTheBandMoving)
{
    CTweets::GetInstance().Push(MakeTweet("lena", "before"));
    CTweets::GetInstance().Push(MakeTweet("mio", QString(1'000'000, QChar(0x3042))));
    StartLoop();
    ASSERT_TRUE(WaitUntil([] { return CTweets::GetInstance().GetCount() == 0; }, 20000));
    // Taken and on its way: frames keep coming.
    const int taken = presenter.m_nCount;
    EXPECT_TRUE(WaitUntil([&] { return presenter.m_nCount >= taken + 30; }, 10000));
    StopLoop();
    const CBandRenderer::CSprite *huge = renderer.GetSprites().GetTail();
    ASSERT_NE(huge, nullptr);
    EXPECT_LE(huge->m_pBitmap->width(), CBandRenderer::MaxSpriteBands * Width);
    EXPECT_GT(huge->m_pBitmap->width(), (CBandRenderer::MaxSpriteBands - 1) * Width);
}

// A band with nothing to do sleeps, taking no turn, until something wakes it; then it acts at once.
class BandLoopWakeTest;
struct WakeCase
{
    const char *name;
    bool held;
    bool started;
    // An ordinary line queued before the loop starts.
    bool lineWaiting;
    // The turns a loop found asleep has taken: only the one that found nothing to do. 0 where
    // building the waiting line's sprite takes a few first.
    int turnsAsleep;
    std::function<void(BandLoopWakeTest &)> wake;
    std::function<bool(BandLoopWakeTest &)> woken;
};

void PrintTo(const WakeCase &c, std::ostream *os)
{
    *os << c.name;
}

class BandLoopWakeTest : public BandLoopTest, public ::testing::WithParamInterface<WakeCase>
{
public:
    static void Push(bool front)
    {
        auto tweet = MakeTweet("nao", "wakes the band");
        if (front)
            CTweets::GetInstance().PushFront(std::move(tweet));
        else
            CTweets::GetInstance().Push(std::move(tweet));
    }
    bool Drawn() const { return presenter.m_nCount > 0; }
    bool TurnedAgain() const { return turns > 1; }
    bool Ended() const { return ended; }
    void Wake() { renderer.Wake(); }
    void LetGo() { renderer.SetHeld(false); }
    // The loop's owner sets started and wakes it, as the band's thread does.
    void Start()
    {
        started = true;
        renderer.Wake();
    }
    void Stop()
    {
        stop = true;
        renderer.Wake();
    }
};

TEST_P(BandLoopWakeTest, SleepsUntilWokenAndThenActsAtOnce)
{
    const WakeCase &c = GetParam();
    renderer.SetHeld(c.held);
    started = c.started;
    if (c.lineWaiting)
        CTweets::GetInstance().Push(MakeTweet("oto", "waits its turn"));
    StartLoop();
    ASSERT_TRUE(SettlesAsleep());
    if (c.turnsAsleep != 0) {
        EXPECT_EQ(turns, c.turnsAsleep);
    }
    EXPECT_FALSE(Drawn());

    c.wake(*this);
    EXPECT_TRUE(WaitUntil([&] { return c.woken(*this); }, 10000));
}

INSTANTIATE_TEST_SUITE_P(
    Wakes, BandLoopWakeTest,
    ::testing::Values(
        WakeCase { "EmptyBandTakesALinePushed", false, true, false, 1,
                   [](BandLoopWakeTest &) { BandLoopWakeTest::Push(false); },
                   [](BandLoopWakeTest &t) { return t.Drawn(); } },
        WakeCase { "EmptyBandTakesALinePushedToTheFront", false, true, false, 1,
                   [](BandLoopWakeTest &) { BandLoopWakeTest::Push(true); },
                   [](BandLoopWakeTest &t) { return t.Drawn(); } },
        WakeCase { "HeldBandGoesOnOnceLetGo", true, true, true, 1,
                   [](BandLoopWakeTest &t) { t.LetGo(); },
                   [](BandLoopWakeTest &t) { return t.Drawn(); } },
        WakeCase { "StoppedPollingTakesTheWaitingLineOnceStarted", false, false, true, 0,
                   [](BandLoopWakeTest &t) { t.Start(); },
                   [](BandLoopWakeTest &t) { return t.Drawn(); } },
        WakeCase { "EmptyBandLooksAgainWhenWoken", false, true, false, 1,
                   [](BandLoopWakeTest &t) { t.Wake(); },
                   [](BandLoopWakeTest &t) { return t.TurnedAgain(); } },
        WakeCase { "HeldBandEndsWhenStopped", true, true, true, 1,
                   [](BandLoopWakeTest &t) { t.Stop(); },
                   [](BandLoopWakeTest &t) { return t.Ended(); } }),
    [](const ::testing::TestParamInfo<WakeCase> &info) { return std::string(info.param.name); });

// A line that comes after the loop has looked at the queue, but before it sleeps, still wakes it.
TEST_F(BandLoopTest, LineComingJustBeforeTheSleepIsTaken)
{
    onFirstTurn = [] { CTweets::GetInstance().Push(MakeTweet("pia", "just in time")); };
    StartLoop();
    EXPECT_TRUE(WaitUntil([&] { return presenter.m_nCount > 0; }, 10000));
}

} // namespace
