// SPDX-License-Identifier: MIT
#include "display/BandThread.h"

CBandThread::CBandThread() = default;

CBandThread::~CBandThread()
{
    Stop();
}

void CBandThread::SetPresenter(CBandRenderer::CPresenter *presenter)
{
    Stop();
    m_pPresenter = presenter;
}

void CBandThread::RemovePresenter(const CBandRenderer::CPresenter *presenter)
{
    if (presenter != m_pPresenter)
        return;
    Stop();
    m_pPresenter = nullptr;
}

void CBandThread::SetStarted(bool started)
{
    m_bStarted = started;
    m_Renderer.Wake();
}

bool CBandThread::SetFrame(int width, qreal ratio)
{
    return WhileStopped([&] { return m_Renderer.CreateFrame(width, ratio); });
}

bool CBandThread::SetFont(const CBandFont &font)
{
    return WhileStopped([&] { return m_Renderer.SetFont(font); });
}

bool CBandThread::WhileStopped(const std::function<bool()> &change)
{
    // The render thread owns the frame while it runs.
    const bool running = IsRunning();
    Stop();
    if (!change())
        return false;
    if (running)
        Start();
    return true;
}

CWorkThread::Job CBandThread::MakeJob()
{
    CBandRenderer::CPresenter *presenter = m_pPresenter;
    if (presenter == nullptr || m_Renderer.GetFrame().GetWidth() == 0)
        return [](CStopState &) {};
    // The one run that reaches its owner: the frames are this object's. A frame is short, a
    // sleeping loop is woken by the stop, and the sprite builds are waited for only a third as
    // long, so Stop always sees the loop end.
    return [this, presenter](CStopState &stop) {
        m_Renderer.Run(stop.Flag(), m_bStarted, *presenter);
    };
}

void CBandThread::OnStopRequested()
{
    // The loop sleeps while the band is empty or held.
    m_Renderer.Wake();
}
