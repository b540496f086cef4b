// SPDX-License-Identifier: MIT
// Cost of the band's own work per frame (move, compose, premultiply), also with the window's
// shape made from each frame as where no compositor runs, and of rendering one tweet, of ordinary
// length and far too long.
#include "display/BandRenderer.h"
#include "display/ShapeMask.h"
#include "display/Tweets.h"

#include <QGuiApplication>

#include <chrono>
#include <cstdio>
#include <ctime>

namespace {

using Clock = std::chrono::steady_clock;

class CNullPresenter : public CBandRenderer::CPresenter
{
public:
    void Present(const CDibSection &, const QRect &) override { }
};

// Makes the window's shape from each frame, as the band's window does without a compositor.
class CShapingPresenter : public CBandRenderer::CPresenter
{
public:
    void Present(const CDibSection &frame, const QRect &changed) override
    {
        const QImage pixels(frame.GetBits(), frame.GetWidth(), frame.GetHeight(), frame.GetPitch(),
            QImage::Format_ARGB32_Premultiplied);
        m_nRectangles = CShapeMask::Rectangles(pixels, changed.left(), changed.right() + 1).size();
    }

    std::size_t m_nRectangles = 0;
};

// A tweet whose sprite is about `width` pixels wide.
std::unique_ptr<CBandRenderer::CSprite> SpriteOfWidth(const CBandRenderer &renderer, int width)
{
    CTweet tweet;
    tweet.m_strName = QStringLiteral("someone_12");
    std::unique_ptr<CBandRenderer::CSprite> sprite;
    for (int length = 1; length < 400; ++length) {
        tweet.m_strText = QString(length, QChar(0x3042));
        auto candidate = std::make_unique<CBandRenderer::CSprite>();
        candidate->m_pBitmap = renderer.GetSpriteBuilder().Build(tweet);
        if (candidate->m_pBitmap->width() > width && sprite)
            break;
        sprite = std::move(candidate);
    }
    return sprite;
}

double FrameMicroseconds(int width, int sprites, CBandRenderer::CPresenter &presenter)
{
    CBandRenderer renderer;
    renderer.CreateFrame(width);
    // Sprites spread evenly, each as wide as its share less the gap the band keeps between them.
    const int share = sprites > 0 ? width / sprites : width;
    auto place = [&](int shift) {
        int x = shift;
        for (const auto &sprite : renderer.GetSprites()) {
            sprite->m_nX = x;
            x += share;
        }
    };
    for (int i = 0; i < sprites; ++i)
        renderer.GetSprites().AddTail(SpriteOfWidth(renderer, share - 52));
    place(0);

    constexpr int Rounds = 40;
    constexpr int FramesPerRound = 50;
    Clock::duration total {};
    for (int round = 0; round < Rounds; ++round) {
        place(FramesPerRound * CBandRenderer::Step);
        const Clock::time_point start = Clock::now();
        for (int frame = 0; frame < FramesPerRound; ++frame)
            renderer.RunFrame(false, presenter);
        total += Clock::now() - start;
    }
    return std::chrono::duration<double, std::micro>(total).count() / (Rounds * FramesPerRound);
}

double ThreadCpuMicroseconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

// A sprite of text as the band at 1920 wide builds it, in processor time of the building thread:
// sprites are built off the render thread, so what they cost is processor time, and on a shared
// machine wall time would count the other processes too.
double SpriteBuildMicroseconds(const QString &text, int count)
{
    CBandRenderer renderer;
    renderer.CreateFrame(1920);
    CTweet tweet;
    tweet.m_strName = QStringLiteral("someone_12");
    tweet.m_strText = text;
    const CSpriteBuilder &builder = renderer.GetSpriteBuilder();
    builder.Build(tweet);
    const double start = ThreadCpuMicroseconds();
    for (int i = 0; i < count; ++i)
        builder.Build(tweet);
    return (ThreadCpuMicroseconds() - start) / count;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // The queue is left empty, so frames only move what is already on the band.
    CTweets::GetInstance().Clear();

    CNullPresenter presenter;
    for (int width : { 1366, 1920, 3840 })
        for (int sprites : { 0, 3, 10 })
            std::printf("frame_us_%d_%d: %.2f us\n", width, sprites,
                        FrameMicroseconds(width, sprites, presenter));
    for (int sprites : { 3, 10 }) {
        CShapingPresenter shaping;
        std::printf("frame_shape_us_1920_%d: %.2f us\n", sprites,
                    FrameMicroseconds(1920, sprites, shaping));
        std::printf("shape_rectangles_1920_%d: %zu\n", sprites, shaping.m_nRectangles);
    }
    const QString normal = QStringLiteral(
        "今日は朝から雨が降っていて、駅まで歩くのが大変でした。でも午後には晴れて、"
        "帰り道はとても気持ちよかったです。 http://example.com/a/b");
    std::printf("sprite_build_us: %.1f us\n", SpriteBuildMicroseconds(normal, 200));
    // The longest the service allows, then texts no service should send but one may.
    for (const int length : { 140, 100'000, 1'000'000 })
        std::printf("sprite_build_%d_chars_us: %.1f us\n", length,
                    SpriteBuildMicroseconds(normal.repeated(length / normal.size() + 1).left(length),
                                            20));
    return 0;
}
