// SPDX-License-Identifier: MIT
#pragma once

#include "display/BandRenderer.h"
#include "platform/WorkThread.h"

#include <QtGlobal>

#include <atomic>
#include <functional>
#include <utility>

// The band's render thread: runs the renderer's loop and hands every frame to the presenter, the
// band's window. The loop sleeps while the band is empty or held, until a line comes or a setting
// here changes. It knows nothing of windows; the window tells it the frame's size.
class CBandThread : public CWorkThread
{
public:
    CBandThread();
    // Stops the thread before the renderer goes.
    ~CBandThread() override;

    // Receives every frame on the render thread. A new presenter stops the thread first: the loop
    // holds the one it started with.
    void SetPresenter(CBandRenderer::CPresenter *presenter);
    // The presenter goes: the thread stops if it draws for it, and draws for nobody afterwards.
    void RemovePresenter(const CBandRenderer::CPresenter *presenter);
    // A frame width device pixels wide at ratio. The thread is stopped while the frame changes
    // and runs again afterwards if it ran. False when no frame can be had.
    bool SetFrame(int width, qreal ratio);

    // The sprites take the font, and the frame its height, stopping the thread meanwhile as
    // SetFrame does. False when no frame can be had.
    bool SetFont(const CBandFont &font);
    // From any thread: the band's speed in percent, from the next frame on.
    void SetSpeed(int percent) { m_Renderer.SetSpeed(percent); }

    // From any thread: a held band moves nothing, takes nothing and draws nothing until let go.
    void SetHeld(bool held) { m_Renderer.SetHeld(held); }
    // From any thread: while not started (polling stopped) only system messages are taken from
    // the display queue.
    void SetStarted(bool started);
    bool IsStarted() const { return m_bStarted; }
    // From any thread: a render loop asleep on an empty or held band looks again at once.
    void Wake() { m_Renderer.Wake(); }

    const CBandRenderer &GetRenderer() const { return m_Renderer; }
    // Fonts, measures and colours of the sprites; set up before Start.
    CSpriteBuilder &GetSpriteBuilder() { return m_Renderer.GetSpriteBuilder(); }
    // From any thread: the sprites built from the next frame on take these colours.
    void SetKeywordColors(CKeywordColors colors) { m_Renderer.SetKeywordColors(std::move(colors)); }

protected:
    Job MakeJob() override;
    void OnStopRequested() override;

private:
    // Stops the thread for change and runs it again afterwards if it ran and change succeeded.
    bool WhileStopped(const std::function<bool()> &change);

    CBandRenderer m_Renderer;
    CBandRenderer::CPresenter *m_pPresenter = nullptr;
    std::atomic<bool> m_bStarted { false };
};
