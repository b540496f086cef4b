// SPDX-License-Identifier: MIT
#pragma once

#include "app/Controller.h"
#include "display/BandRenderer.h"

#include <QImage>
#include <QPointer>
#include <QRect>
#include <QScreen>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

class CBandThread;
class CCompositorWatch;
class CXRenderFrame;

// The band: a click-through, always-on-top strip as wide as its screen's work area whose every
// pixel comes from the band's render thread, drawn in the screen's device pixels. On X11 the
// render thread draws the frames on the X server itself; elsewhere it hands them over composed.
// Where no compositing manager blends it, the window is shaped to the lines' own pixels.
class CMessageDlg : public QWidget,
                    public CController::CBandWindow,
                    private CBandRenderer::CPresenter
{
    Q_OBJECT

public:
    // band outlives the window; it presents its frames here until the window goes.
    explicit CMessageDlg(CBandThread &band);
    ~CMessageDlg() override;

    // Sizes and places the band at mid-height of its screen and shows it. False, showing
    // nothing, when no frame can be had.
    bool Create() override;
    // 0 puts the band's top on the work area's top, 100 its bottom on the work area's bottom.
    void SetVertPos(int percent) override;
    // The screen the band goes on, by name; empty for the primary screen.
    void SetScreenName(const QString &name) override;
    // The band takes the font and the window its new height.
    void SetBandFont(const CBandFont &font) override;
    // Hidden, the window keeps the latest frame and shows it again when it comes back.
    void SetHidden(bool hidden) override;
    // In the window's own (device-independent) pixels.
    int GetBandHeight() const;

    // The name of the screen a band that wants `wanted` goes on: that one while it is there,
    // otherwise the primary screen.
    static QString ChooseScreen(const QStringList &names, const QString &primary,
                                const QString &wanted);

protected:
    void paintEvent(QPaintEvent *event) override;
    // None while the X server draws the frames: Qt keeps no pixels of the window then.
    QPaintEngine *paintEngine() const override;

private:
    // Puts the band on its screen's work area, with a new frame when the width or the device
    // pixel ratio changed, and a new image for the frames when their size changed. False when no
    // frame can be had.
    bool Place();
    int TopOf(const QRect &workArea) const;
    bool Draw(const CAutoDeletePtrList<CBandRenderer::CSprite> &sprites, QSize frame) override;
    void Present(const CDibSection &frame, const QRect &changed) override;
    void ShowLatestFrame();
    // Shapes the window to the latest frame's pixels while nothing composites, or shows it whole.
    void FollowCompositing(bool compositing);

    CBandThread &m_Band;
    bool m_bCreated = false;
    bool m_bHidden = false;
    QString m_strScreen;
    QPointer<QScreen> m_pScreen;
    QMetaObject::Connection m_screenConnection;
    std::optional<int> m_nVertPos;

    // Null where the window cannot be shaped: it is then shown whole.
    std::unique_ptr<CCompositorWatch> m_pCompositor;
    // Null where the frames are composed in the program and shown through Qt.
    std::unique_ptr<CXRenderFrame> m_pServerFrame;

    // Where the frames come composed: the latest one, handed from the render thread to
    // paintEvent.
    std::mutex m_FrameLock;
    QImage m_LatestFrame;
    QRect m_rcChanged;
    bool m_bRepaintPosted = false;
    // Shared with the render thread, written under m_FrameLock: whether the window is shaped,
    // and the shape of the latest frame while ShowLatestFrame has yet to set it.
    std::atomic<bool> m_bShaped { false };
    std::optional<std::vector<QRect>> m_NextShape;

    QTimer m_RaiseTimer;
};
