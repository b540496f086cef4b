// SPDX-License-Identifier: MIT
#include "ui/MessageDlg.h"

#include "display/BandThread.h"
#include "display/ShapeMask.h"
#include "display/XRenderFrame.h"
#include "platform/CompositorWatch.h"
#include "platform/WindowShape.h"

#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>

#include <cmath>
#include <cstring>

CMessageDlg::CMessageDlg(CBandThread &band)
    : QWidget(nullptr,
              Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool
                  | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus),
      m_Band(band)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        // A reparenting window manager would frame the band with a full input shape and
        // swallow the clicks; override-redirect keeps Qt's empty input shape.
        setWindowFlag(Qt::X11BypassWindowManagerHint);
        // Nothing keeps an unmanaged window on top; take the top again now and then in case
        // another unmanaged window has covered it.
        m_RaiseTimer.setInterval(2000);
        connect(&m_RaiseTimer, &QTimer::timeout, this, [this] { raise(); });
        // Without a compositing manager the window's alpha is ignored: clear pixels would be
        // black across the whole screen.
        if (CWindowShape::IsAvailable()) {
            m_pCompositor = std::make_unique<CCompositorWatch>();
            connect(m_pCompositor.get(), &CCompositorWatch::CompositingChanged, this,
                    &CMessageDlg::FollowCompositing);
        }
        // Moving what the server has already costs the program, the server and the compositor
        // far less than sending every frame whole.
        m_pServerFrame = CXRenderFrame::Create(winId());
        if (m_pServerFrame != nullptr)
            setAttribute(Qt::WA_PaintOnScreen);
    }
    // Queued: a screen that goes away is gone from the list only after its signal.
    for (auto signal : { &QGuiApplication::primaryScreenChanged, &QGuiApplication::screenAdded,
                         &QGuiApplication::screenRemoved })
        connect(qGuiApp, signal, this, [this] { Place(); }, Qt::QueuedConnection);
    m_Band.SetPresenter(this);
}

CMessageDlg::~CMessageDlg()
{
    // The render thread stops before the window it draws into goes.
    m_Band.RemovePresenter(this);
}

QString CMessageDlg::ChooseScreen(const QStringList &names, const QString &primary,
                                  const QString &wanted)
{
    return names.contains(wanted) ? wanted : primary;
}

bool CMessageDlg::Create()
{
    m_bCreated = true;
    if (!Place())
        return false;
    // Shaped before it is first shown, so no black strip flashes up.
    if (m_pCompositor != nullptr)
        FollowCompositing(m_pCompositor->IsCompositing());
    SetHidden(m_bHidden);
    return true;
}

void CMessageDlg::SetHidden(bool hidden)
{
    m_bHidden = hidden;
    if (!m_bCreated)
        return;
    setVisible(!hidden);
    if (hidden)
        m_RaiseTimer.stop();
    else if (m_RaiseTimer.interval() > 0)
        m_RaiseTimer.start();
}

void CMessageDlg::SetScreenName(const QString &name)
{
    if (name == m_strScreen)
        return;
    m_strScreen = name;
    Place();
}

void CMessageDlg::SetBandFont(const CBandFont &font)
{
    m_Band.SetFont(font);
    Place();
}

int CMessageDlg::GetBandHeight() const
{
    return static_cast<int>(
        std::ceil(m_Band.GetRenderer().GetBandHeight()
                  / m_Band.GetRenderer().GetDevicePixelRatio()));
}

bool CMessageDlg::Place()
{
    if (!m_bCreated)
        return false;
    QStringList names;
    const QList<QScreen *> screens = QGuiApplication::screens();
    for (const QScreen *screen : screens)
        names << screen->name();
    QScreen *primary = QGuiApplication::primaryScreen();
    if (primary == nullptr)
        return false;
    const QString chosen = ChooseScreen(names, primary->name(), m_strScreen);
    QScreen *screen = primary;
    for (QScreen *candidate : screens) {
        if (candidate->name() == chosen)
            screen = candidate;
    }
    if (screen != m_pScreen) {
        disconnect(m_screenConnection);
        m_screenConnection = connect(screen, &QScreen::availableGeometryChanged, this,
                                     [this] { Place(); }, Qt::QueuedConnection);
        m_pScreen = screen;
    }

    const QRect workArea = screen->availableGeometry();
    const qreal ratio = screen->devicePixelRatio();
    const int width = qRound(workArea.width() * ratio);
    const CBandRenderer &renderer = m_Band.GetRenderer();
    if ((width != renderer.GetFrame().GetWidth() || ratio != renderer.GetDevicePixelRatio())
        && !m_Band.SetFrame(width, ratio))
        return false;
    // The window may be a device pixel higher than the frame at a fractional ratio.
    const int rows = static_cast<int>(std::ceil(GetBandHeight() * ratio));
    if (m_pServerFrame != nullptr) {
        setScreen(screen);
        setGeometry(workArea.left(), TopOf(workArea), workArea.width(), GetBandHeight());
        const CDibSection &frame = renderer.GetFrame();
        m_pServerFrame->Resize(QSize(width, rows), QSize(frame.GetWidth(), frame.GetHeight()));
        return true;
    }
    std::unique_lock guard(m_FrameLock);
    bool clearShape = false;
    if (width != m_LatestFrame.width() || rows != m_LatestFrame.height()
        || ratio != m_LatestFrame.devicePixelRatio()) {
        m_LatestFrame = QImage(width, rows, QImage::Format_ARGB32_Premultiplied);
        m_LatestFrame.fill(Qt::transparent);
        m_LatestFrame.setDevicePixelRatio(ratio);
        m_rcChanged = QRect();
        m_NextShape.reset();
        clearShape = m_bShaped;
    }
    guard.unlock();
    // The new frame is clear until the band draws into it, which an empty band never does.
    if (clearShape)
        CWindowShape::Set(winId(), {});
    setScreen(screen);
    setGeometry(workArea.left(), TopOf(workArea), workArea.width(), GetBandHeight());
    return true;
}

int CMessageDlg::TopOf(const QRect &workArea) const
{
    const int height = GetBandHeight();
    if (!m_nVertPos)
        return (workArea.top() + workArea.bottom() + 1) / 2 - height / 2;
    const int lowest = workArea.top() + workArea.height() - height;
    const float fraction = static_cast<float>(*m_nVertPos) / 100.0f;
    return static_cast<int>((1.0f - fraction) * static_cast<float>(workArea.top())
                            + fraction * static_cast<float>(lowest));
}

void CMessageDlg::SetVertPos(int percent)
{
    m_nVertPos = percent;
    if (m_pScreen == nullptr)
        return;
    const QRect workArea = m_pScreen->availableGeometry();
    move(workArea.left(), TopOf(workArea));
}

bool CMessageDlg::Draw(const CAutoDeletePtrList<CBandRenderer::CSprite> &sprites, QSize frame)
{
    if (m_pServerFrame == nullptr)
        return false;
    m_pServerFrame->Draw(sprites, frame);
    return true;
}

void CMessageDlg::Present(const CDibSection &frame, const QRect &changed)
{
    // Every pixel of the frame that is not clear lies in the changed columns.
    std::optional<std::vector<QRect>> shape;
    if (m_bShaped) {
        const QImage pixels(frame.GetBits(), frame.GetWidth(), frame.GetHeight(), frame.GetPitch(),
                            QImage::Format_ARGB32_Premultiplied);
        shape = CShapeMask::Rectangles(pixels, changed.left(), changed.right() + 1);
    }
    std::lock_guard guard(m_FrameLock);
    // The band's thread runs again with a new frame before the window has made the image for
    // it: a frame that does not fit that image is not shown.
    if (frame.GetWidth() != m_LatestFrame.width() || frame.GetHeight() > m_LatestFrame.height())
        return;
    const int bytes = changed.width() * 4;
    for (int y = changed.top(); y <= changed.bottom(); ++y) {
        const std::uint8_t *source = frame.GetBits() + static_cast<std::ptrdiff_t>(y)
                                                               * frame.GetPitch()
                                     + changed.left() * 4;
        std::memcpy(m_LatestFrame.scanLine(y) + changed.left() * 4, source, bytes);
    }
    m_rcChanged |= changed;
    if (shape && m_bShaped)
        m_NextShape = std::move(shape);
    // One repaint in flight at a time; later frames only widen what it will copy.
    if (!m_bRepaintPosted) {
        m_bRepaintPosted = true;
        QMetaObject::invokeMethod(this, &CMessageDlg::ShowLatestFrame, Qt::QueuedConnection);
    }
}

void CMessageDlg::ShowLatestFrame()
{
    QRect changed;
    qreal ratio = 1;
    std::optional<std::vector<QRect>> shape;
    {
        std::lock_guard guard(m_FrameLock);
        changed = m_rcChanged;
        m_rcChanged = QRect();
        m_bRepaintPosted = false;
        ratio = m_LatestFrame.devicePixelRatio();
        shape.swap(m_NextShape);
    }
    if (shape)
        CWindowShape::Set(winId(), *shape);
    // The frame counts device pixels, the window its own.
    update(QRectF(changed.x() / ratio, changed.y() / ratio, changed.width() / ratio,
                  changed.height() / ratio)
               .toAlignedRect());
}

QPaintEngine *CMessageDlg::paintEngine() const
{
    return m_pServerFrame != nullptr ? nullptr : QWidget::paintEngine();
}

void CMessageDlg::paintEvent(QPaintEvent *event)
{
    if (m_pServerFrame != nullptr) {
        m_pServerFrame->Redraw();
        return;
    }
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    std::lock_guard guard(m_FrameLock);
    const qreal ratio = m_LatestFrame.devicePixelRatio();
    for (const QRect &rect : event->region())
        painter.drawImage(rect, m_LatestFrame,
                          QRectF(rect.x() * ratio, rect.y() * ratio, rect.width() * ratio,
                                 rect.height() * ratio));
}

void CMessageDlg::FollowCompositing(bool compositing)
{
    if (m_pServerFrame != nullptr) {
        m_pServerFrame->SetShaped(!compositing);
        return;
    }
    std::vector<QRect> shape;
    {
        std::lock_guard guard(m_FrameLock);
        // A window never shaped has nothing to undo.
        if (compositing && !m_bShaped)
            return;
        m_bShaped = !compositing;
        m_NextShape.reset();
        if (!compositing)
            shape = CShapeMask::Rectangles(m_LatestFrame, 0, m_LatestFrame.width());
    }
    // Create shapes the window before it first shows it.
    if (!m_bCreated)
        return;
    if (compositing)
        CWindowShape::Clear(winId());
    else
        CWindowShape::Set(winId(), shape);
}
