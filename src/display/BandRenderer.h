// SPDX-License-Identifier: MIT
#pragma once

#include "display/AutoDeletePtrList.h"
#include "display/DibSection.h"
#include "display/KeywordColors.h"
#include "display/NextSpriteThread.h"
#include "display/SpriteBuilder.h"
#include "display/WakeSignal.h"

#include <QImage>
#include <QRect>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>

// The scrolling band without its window: sprites, the frame they are composed into, and the loop
// that moves them. Everything here runs on the render thread once the loop has started; sprites
// are built ahead on a thread of their own.
class CBandRenderer
{
public:
    // One tweet on its way across the band, rendered once, premultiplied.
    class CSprite
    {
    public:
        std::unique_ptr<QImage> m_pBitmap;
        int m_nX = 0;
        // Tells this sprite apart from every other, also one later at the same address.
        quint64 m_nId = 0;
    };

    // Receives each frame on the render thread; only the columns in `changed` differ from the
    // frame handed over before.
    class CPresenter
    {
    public:
        virtual ~CPresenter() = default;
        // Shows the frame by drawing the sprites at their places itself, where their pixels are
        // kept already (the X server). False when it cannot: the frame is then composed here
        // and handed to Present.
        virtual bool Draw(const CAutoDeletePtrList<CSprite> & /*sprites*/, QSize /*frame*/)
        {
            return false;
        }
        // The frame composed, premultiplied.
        virtual void Present(const CDibSection &frame, const QRect &changed) = 0;
    };

    using Clock = std::chrono::steady_clock;

    static constexpr int FrameMs = 17;
    // Distances at a device pixel ratio of 1: the move per frame, the room a new tweet needs at
    // the right edge, and how far past the left edge a sprite goes before it is dropped.
    static constexpr int Step = 3;
    static constexpr int Interval = 50;
    static constexpr int DropMargin = 5;
    // No sprite is wider than this many bands: the rest of its text would only keep the next
    // tweets waiting.
    static constexpr int MaxSpriteBands = 4;

    CBandRenderer();
    CBandRenderer(const CBandRenderer &) = delete;
    CBandRenderer &operator=(const CBandRenderer &) = delete;

    // Device pixels, like everything the band draws.
    int GetBandHeight() const { return m_Builder.GetBandHeight(); }
    // width in device pixels. A new ratio drops the sprites on the band, drawn at the old one.
    // Not while Run runs.
    bool CreateFrame(int width, qreal devicePixelRatio = 1.0);
    qreal GetDevicePixelRatio() const { return m_Builder.GetDevicePixelRatio(); }
    // Fonts, measures and colours of the sprites; set up before Run.
    CSpriteBuilder &GetSpriteBuilder() { return m_Builder; }
    // The band's height follows the font: the frame is made again at its width, and the sprites
    // drawn in the old font are dropped. Not while Run runs.
    bool SetFont(const CBandFont &font);
    // From any thread, also while Run runs: the chosen speed in percent of Step, from the next
    // frame on.
    void SetSpeed(int percent) { m_nSpeedPercent = percent; }
    int GetSpeed() const { return m_nSpeedPercent; }
    // From any thread, also while Run runs: while held the loop runs no frame, so the lines stay
    // where they are and the waiting ones wait; it sleeps until let go.
    void SetHeld(bool held)
    {
        m_bHeld = held;
        Wake();
    }
    bool IsHeld() const { return m_bHeld; }
    // How much faster than the chosen speed the band runs while waiting lines pile up: once
    // more lines wait than the band shows (at least one), the speed rises with each further
    // line, to twice the chosen speed when twice as many wait.
    static double CatchUpFactor(std::size_t waiting, std::size_t shown);
    // From any thread, also while Run runs: the next frame hands the rules to the sprite builds,
    // and a sprite built with the old ones but not yet on the band is built again.
    void SetKeywordColors(CKeywordColors colors);
    // The rules last given, taken by a frame or not yet.
    CKeywordColors GetKeywordColors() const;
    const CSpriteBuilder &GetSpriteBuilder() const { return m_Builder; }

    // Paces frames until stop is set: at least FrameMs from the start of one frame to the next,
    // and at least one sleep in every frame. Builds sprites ahead on a second thread meanwhile.
    // Held, or with nothing on the band and nothing to take, it sleeps until woken: by a line
    // entering the display queue, SetHeld or Wake. Whoever sets stop or changes started wakes it.
    void Run(const std::atomic<bool> &stop, const std::atomic<bool> &started,
             CPresenter &presenter);
    // From any thread: a sleeping loop looks again at once.
    void Wake() { m_pWake->Wake(); }
    // For tests: runs on the render thread at the end of every turn of Run, before the loop
    // sleeps. Not while Run runs.
    void SetTurnHook(std::function<void()> hook) { m_TurnHook = std::move(hook); }
    // When the frame that started at frameStart and ended at now is followed by the next one.
    static Clock::time_point NextFrameStart(Clock::time_point frameStart, Clock::time_point now);
    // One frame: move, drop, take from the display queue, then have the presenter draw it, or
    // compose and present it. Returns false when nothing could have changed on screen, so
    // nothing was shown.
    bool RunFrame(bool takeAny, CPresenter &presenter);

    CDibSection &GetFrame() { return m_Dib; }
    const CDibSection &GetFrame() const { return m_Dib; }
    const CAutoDeletePtrList<CSprite> &GetSprites() const { return m_Sprites; }
    CAutoDeletePtrList<CSprite> &GetSprites() { return m_Sprites; }

private:
    // Whole device pixels to move this frame: Step scaled by the ratio, the speed and the
    // catch-up factor, a fraction carried to the next one.
    int NextStep(double catchUp);
    // Takes the rules SetKeywordColors left for the render thread.
    void TakeKeywordColors();
    void Compose(int left, int right);

    CDibSection m_Dib;
    CAutoDeletePtrList<CSprite> m_Sprites;
    CSpriteBuilder m_Builder;
    // Shared with the display queue and the sprite thread, which wake the loop through it.
    const std::shared_ptr<CWakeSignal> m_pWake = std::make_shared<CWakeSignal>();
    CNextSpriteThread m_NextSprite;
    // Rules handed over by SetKeywordColors; m_bColorsPending until a frame takes them.
    mutable std::mutex m_ColorsLock;
    CKeywordColors m_KeywordColors;
    bool m_bColorsPending = false;
    std::atomic<int> m_nSpeedPercent { 100 };
    std::atomic<bool> m_bHeld { false };
    std::function<void()> m_TurnHook;
    double m_dStepCarry = 0;
    // Columns that held sprite pixels in the last frame handed to the presenter.
    int m_nShownLeft = 0;
    int m_nShownRight = 0;
    // The presenter drew a frame itself since m_Dib was last composed.
    bool m_bFrameBehind = false;
    quint64 m_nLastSpriteId = 0;
};
