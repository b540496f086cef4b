// SPDX-License-Identifier: MIT
#pragma once

#include "display/BandRenderer.h"
#include "platform/WorkThread.h"

#include <QImage>
#include <QPointer>
#include <QRect>
#include <QScreen>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <mutex>
#include <optional>

// The band: a click-through, always-on-top strip as wide as its screen's work area whose every
// pixel comes from its own render thread, drawn in the screen's device pixels.
class CMessageDlg : public QWidget, public CWorkThread, private CBandRenderer::CPresenter
{
    Q_OBJECT

public:
    using CSprite = CBandRenderer::CSprite;

    CMessageDlg();
    // Stops the render thread before the window goes.
    ~CMessageDlg() override;

    // Sizes and places the band at mid-height of its screen, shows it and starts the render
    // thread. False, showing nothing, where the platform cannot keep it on top.
    bool Create();
    // 0 puts the band's top on the work area's top, 100 its bottom on the work area's bottom.
    void SetVertPos(int percent);
    // The screen the band goes on, by name; empty for the primary screen.
    void SetScreenName(const QString &name);
    QScreen *GetBandScreen() const { return m_pScreen; }
    // In the window's own (device-independent) pixels.
    int GetBandHeight() const;
    const CBandRenderer &GetRenderer() const { return m_Renderer; }

    // The name of the screen a band that wants `wanted` goes on: that one while it is there,
    // otherwise the primary screen.
    static QString ChooseScreen(const QStringList &names, const QString &primary,
                                const QString &wanted);
    // Only an X11 window can be kept above the others and in place; a Wayland client cannot.
    static bool CanShowOn(const QString &platformName);

    // Written by the control window: while false only system messages are taken.
    std::atomic<bool> m_bStarted { false };

protected:
    Job MakeJob() override;
    void paintEvent(QPaintEvent *event) override;

private:
    // Puts the band on its screen's work area, with a new frame when the width or the device
    // pixel ratio changed. False when no frame can be had.
    bool Place();
    int TopOf(const QRect &workArea) const;
    void Present(const CDibSection &frame, const QRect &changed) override;
    void ShowLatestFrame();

    CBandRenderer m_Renderer;
    bool m_bCreated = false;
    QString m_strScreen;
    QPointer<QScreen> m_pScreen;
    QMetaObject::Connection m_screenConnection;
    std::optional<int> m_nVertPos;

    // The latest frame, handed from the render thread to paintEvent.
    std::mutex m_FrameLock;
    QImage m_LatestFrame;
    QRect m_rcChanged;
    bool m_bRepaintPosted = false;

    QTimer m_RaiseTimer;
};
