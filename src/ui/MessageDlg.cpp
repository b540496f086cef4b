#include "ui/MessageDlg.h"

#include "settings/Settings.h"

#include <QGuiApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>

#include <cstring>

CMessageDlg::CMessageDlg()
    : QWidget(nullptr,
              Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool
                  | Qt::WindowTransparentForInput | Qt::WindowDoesNotAcceptFocus)
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_Renderer.SetKeywordColorLookup([](const QString &name, const QString &text) {
        return CSettings::GetInstance().GetKeywordColor(name, text);
    });
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        // A reparenting window manager would frame the band with a full input shape and
        // swallow the clicks; override-redirect keeps Qt's empty input shape.
        setWindowFlag(Qt::X11BypassWindowManagerHint);
        // Nothing keeps an unmanaged window on top; take the top again now and then in case
        // another unmanaged window has covered it.
        m_RaiseTimer.setInterval(2000);
        connect(&m_RaiseTimer, &QTimer::timeout, this, [this] { raise(); });
    }
}

CMessageDlg::~CMessageDlg()
{
    Stop();
}

bool CMessageDlg::Create()
{
    const QRect workArea = QGuiApplication::primaryScreen()->availableGeometry();
    const int height = GetBandHeight();
    const int y = (workArea.top() + workArea.bottom() + 1) / 2 - height / 2;
    setGeometry(workArea.left(), y, workArea.width(), height);
    if (!m_Renderer.CreateFrame(workArea.width()))
        return false;
    {
        std::lock_guard guard(m_FrameLock);
        m_LatestFrame = QImage(workArea.width(), height, QImage::Format_ARGB32_Premultiplied);
        m_LatestFrame.fill(Qt::transparent);
    }
    show();
    if (m_RaiseTimer.interval() > 0)
        m_RaiseTimer.start();
    Start();
    return true;
}

void CMessageDlg::SetVertPos(int percent)
{
    const QRect workArea = QGuiApplication::primaryScreen()->availableGeometry();
    const int lowest = workArea.top() + workArea.height() - height();
    const float fraction = static_cast<float>(percent) / 100.0f;
    const int y = static_cast<int>((1.0f - fraction) * static_cast<float>(workArea.top())
                                   + fraction * static_cast<float>(lowest));
    move(workArea.left(), y);
}

void CMessageDlg::Run()
{
    m_Renderer.Run(GetStopState().Flag(), m_bStarted, *this);
}

void CMessageDlg::Present(const CDibSection &frame, const QRect &changed)
{
    std::lock_guard guard(m_FrameLock);
    const int bytes = changed.width() * 4;
    for (int y = changed.top(); y <= changed.bottom(); ++y) {
        const std::uint8_t *source = frame.GetBits() + static_cast<std::ptrdiff_t>(y)
                                                               * frame.GetPitch()
                                     + changed.left() * 4;
        std::memcpy(m_LatestFrame.scanLine(y) + changed.left() * 4, source, bytes);
    }
    m_rcChanged |= changed;
    // One repaint in flight at a time; later frames only widen what it will copy.
    if (!m_bRepaintPosted) {
        m_bRepaintPosted = true;
        QMetaObject::invokeMethod(this, &CMessageDlg::ShowLatestFrame, Qt::QueuedConnection);
    }
}

void CMessageDlg::ShowLatestFrame()
{
    QRect changed;
    {
        std::lock_guard guard(m_FrameLock);
        changed = m_rcChanged;
        m_rcChanged = QRect();
        m_bRepaintPosted = false;
    }
    update(changed);
}

void CMessageDlg::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    std::lock_guard guard(m_FrameLock);
    for (const QRect &rect : event->region())
        painter.drawImage(rect, m_LatestFrame, rect);
}
