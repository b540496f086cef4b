// SPDX-License-Identifier: MIT
#include "display/BandRenderer.h"

#include "display/Tweets.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

namespace {

// Premultiplied source-over of one pixel onto another, rounded as the X server's RENDER does,
// so a frame composed here matches one drawn there.
inline std::uint32_t BlendOver(std::uint32_t source, std::uint32_t target)
{
    const std::uint32_t keep = 255 - (source >> 24);
    if (keep == 0)
        return source;
    std::uint32_t result = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const std::uint32_t product = ((target >> shift) & 0xFF) * keep + 0x80;
        result |= (((source >> shift) & 0xFF) + ((product + (product >> 8)) >> 8)) << shift;
    }
    return result;
}

} // namespace

CBandRenderer::CBandRenderer() : m_NextSprite(CTweets::GetInstance(), m_Builder, m_pWake) { }

bool CBandRenderer::CreateFrame(int width, qreal devicePixelRatio)
{
    if (devicePixelRatio != m_Builder.GetDevicePixelRatio()) {
        m_Sprites.RemoveAll();
        m_Builder.SetDevicePixelRatio(devicePixelRatio);
    }
    m_Builder.SetMaxWidth(MaxSpriteBands * width);
    m_NextSprite.Discard();
    m_dStepCarry = 0;
    m_nShownLeft = m_nShownRight = 0;
    return m_Dib.Create(width, GetBandHeight());
}

bool CBandRenderer::SetFont(const CBandFont &font)
{
    m_Sprites.RemoveAll();
    m_Builder.SetFont(font);
    m_NextSprite.Discard();
    return m_Dib.IsEmpty() || CreateFrame(m_Dib.GetWidth(), GetDevicePixelRatio());
}

void CBandRenderer::Run(const std::atomic<bool> &stop, const std::atomic<bool> &started,
                        CPresenter &presenter)
{
    CTweets &queue = CTweets::GetInstance();
    queue.AddWaiter(m_pWake);
    m_NextSprite.Start();
    for (;;) {
        // Read before anything is looked at, so whatever changes from here on ends the wait.
        const CWakeSignal::Generation seen = m_pWake->GetGeneration();
        if (stop)
            break;
        const Clock::time_point t0 = Clock::now();
        bool asleep = m_bHeld;
        if (!asleep) {
            const bool presented = RunFrame(started, presenter);
            asleep = !presented && m_Sprites.IsEmpty() && !m_NextSprite.IsBuilding();
        }
        if (m_TurnHook)
            m_TurnHook();
        if (asleep)
            m_pWake->Wait(seen);
        else
            std::this_thread::sleep_until(NextFrameStart(t0, Clock::now()));
    }
    // A third of the owner's wait: an ordinary build ends and its thread is joined here, so no
    // thread outlives the band, and the owner still sees this loop end in time. Only a build that
    // overruns is left to finish alone, with its own builder and hand-over.
    m_NextSprite.Stop(std::chrono::milliseconds(CWorkThread::StopWaitMs / 3));
    queue.RemoveWaiter(m_pWake.get());
}

CBandRenderer::Clock::time_point CBandRenderer::NextFrameStart(Clock::time_point frameStart,
                                                               Clock::time_point now)
{
    // One sleep to the frame's end rather than many 1-ms naps: the pace is the same with far
    // fewer wake-ups.
    return std::max(frameStart + std::chrono::milliseconds(FrameMs),
        now + std::chrono::milliseconds(1));
}

void CBandRenderer::SetKeywordColors(CKeywordColors colors)
{
    std::lock_guard guard(m_ColorsLock);
    m_KeywordColors = std::move(colors);
    m_bColorsPending = true;
}

CKeywordColors CBandRenderer::GetKeywordColors() const
{
    std::lock_guard guard(m_ColorsLock);
    return m_KeywordColors;
}

void CBandRenderer::TakeKeywordColors()
{
    CKeywordColors colors;
    {
        std::lock_guard guard(m_ColorsLock);
        if (!m_bColorsPending)
            return;
        colors = m_KeywordColors;
        m_bColorsPending = false;
    }
    m_Builder.SetKeywordColorLookup(
        [colors = std::move(colors)](const QString &name, const QString &text) {
            return colors.GetColor(name, text);
        });
    m_NextSprite.SetBuilder(m_Builder);
}

bool CBandRenderer::RunFrame(bool takeAny, CPresenter &presenter)
{
    TakeKeywordColors();
    const int width = m_Dib.GetWidth();
    if (m_Dib.IsEmpty())
        return false;

    // What is waiting counts only while it may be taken.
    const std::size_t waiting = takeAny ? CTweets::GetInstance().GetCount() : 0;
    const int step = NextStep(CatchUpFactor(waiting, m_Sprites.GetCount()));
    for (const auto &sprite : m_Sprites)
        sprite->m_nX -= step;

    if (const CSprite *head = m_Sprites.GetHead();
        head != nullptr && head->m_nX + head->m_pBitmap->width() < -m_Builder.Scaled(DropMargin))
        m_Sprites.RemoveHead();

    const CSprite *tail = m_Sprites.GetTail();
    if (tail == nullptr
        || tail->m_nX + tail->m_pBitmap->width() < width - m_Builder.Scaled(Interval)) {
        if (std::unique_ptr<QImage> bitmap = m_NextSprite.Take(takeAny)) {
            auto sprite = std::make_unique<CSprite>();
            sprite->m_pBitmap = std::move(bitmap);
            sprite->m_nX = width;
            sprite->m_nId = ++m_nLastSpriteId;
            m_Sprites.AddTail(std::move(sprite));
        }
    }

    // Columns outside both the sprites now and those last shown are transparent already.
    int left = width;
    int right = 0;
    for (const auto &sprite : m_Sprites) {
        left = std::min(left, std::max(sprite->m_nX, 0));
        right = std::max(right, std::min(sprite->m_nX + sprite->m_pBitmap->width(), width));
    }
    const bool hasSprites = left < right;
    if (!hasSprites && m_nShownLeft >= m_nShownRight)
        return false;
    const int changedLeft = m_nShownLeft < m_nShownRight ? std::min(left, m_nShownLeft) : left;
    const int changedRight = m_nShownLeft < m_nShownRight ? std::max(right, m_nShownRight) : right;

    const int height = m_Dib.GetHeight();
    QRect changed(changedLeft, 0, changedRight - changedLeft, height);
    if (presenter.Draw(m_Sprites, QSize(width, height))) {
        m_bFrameBehind = true;
    } else {
        if (m_bFrameBehind)
            changed = QRect(0, 0, width, height);
        m_bFrameBehind = false;
        Compose(changed.left(), changed.right() + 1);
        presenter.Present(m_Dib, changed);
    }
    m_nShownLeft = hasSprites ? left : 0;
    m_nShownRight = hasSprites ? right : 0;
    return true;
}

double CBandRenderer::CatchUpFactor(std::size_t waiting, std::size_t shown)
{
    const double screenful = static_cast<double>(std::max<std::size_t>(shown, 1));
    const double beyond = std::max(static_cast<double>(waiting) - screenful, 0.0);
    return 1.0 + std::min(beyond, screenful) / screenful;
}

int CBandRenderer::NextStep(double catchUp)
{
    // At 1.5 the band moves 4 and 5 pixels in turn: 4.5 on average, as fast as at any ratio, and
    // any speed moves as smoothly.
    m_dStepCarry += Step * m_Builder.GetDevicePixelRatio() * (m_nSpeedPercent / 100.0) * catchUp;
    const int step = static_cast<int>(std::floor(m_dStepCarry));
    m_dStepCarry -= step;
    return step;
}

void CBandRenderer::Compose(int left, int right)
{
    const int height = m_Dib.GetHeight();
    const int pitch = m_Dib.GetPitch();
    std::uint8_t *bits = m_Dib.GetBits();
    for (int y = 0; y < height; ++y) {
        auto *row = reinterpret_cast<std::uint32_t *>(bits + static_cast<std::ptrdiff_t>(y) * pitch);
        std::fill(row + left, row + right, 0);
    }

    // Columns right of this are still clear this frame, so a sprite is copied there, not blended.
    int drawnRight = left;
    for (const auto &sprite : m_Sprites) {
        const QImage &image = *sprite->m_pBitmap;
        const int from = std::max(sprite->m_nX, left);
        const int to = std::min(sprite->m_nX + image.width(), right);
        if (from >= to)
            continue;
        const int blendTo = std::min(to, std::max(from, drawnRight));
        const int rows = std::min(height, image.height());
        for (int y = 0; y < rows; ++y) {
            auto *target =
                reinterpret_cast<std::uint32_t *>(bits + static_cast<std::ptrdiff_t>(y) * pitch);
            const auto *source =
                reinterpret_cast<const std::uint32_t *>(image.constScanLine(y)) - sprite->m_nX;
            for (int x = from; x < blendTo; ++x)
                target[x] = BlendOver(source[x], target[x]);
            std::memcpy(target + blendTo, source + blendTo,
                        static_cast<std::size_t>(to - blendTo) * 4);
        }
        drawnRight = std::max(drawnRight, to);
    }
}
