#pragma once

#include "display/BandRenderer.h"
#include "display/WorkThread.h"

#include <QImage>
#include <QRect>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <mutex>

// The band: a click-through, always-on-top strip as wide as the work area whose every pixel
// comes from its own render thread.
class CMessageDlg : public QWidget, public CWorkThread, private CBandRenderer::CPresenter
{
    Q_OBJECT

public:
    using CSprite = CBandRenderer::CSprite;

    CMessageDlg();
    // Stops the render thread before the window goes.
    ~CMessageDlg() override;

    // Sizes and places the band at mid-height, shows it and starts the render thread.
    bool Create();
    // 0 puts the band's top on the work area's top, 100 its bottom on the work area's bottom.
    void SetVertPos(int percent);
    int GetBandHeight() const { return m_Renderer.GetBandHeight(); }

    void Run() override;

    // Written by the control window: while false only system messages are taken.
    std::atomic<bool> m_bStarted { false };

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void Present(const CDibSection &frame, const QRect &changed) override;
    void ShowLatestFrame();

    CBandRenderer m_Renderer;

    // The latest frame, handed from the render thread to paintEvent.
    std::mutex m_FrameLock;
    QImage m_LatestFrame;
    QRect m_rcChanged;
    bool m_bRepaintPosted = false;

    QTimer m_RaiseTimer;
};
