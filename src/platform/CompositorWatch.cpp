// SPDX-License-Identifier: MIT
#include "platform/CompositorWatch.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QSocketNotifier>

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

namespace {

// The display Qt runs on (it may have been given one other than $DISPLAY); empty off X11.
QByteArray QtDisplayName()
{
    const auto *x11 = qGuiApp != nullptr
        ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
        : nullptr;
    return x11 != nullptr && x11->display() != nullptr ? QByteArray(DisplayString(x11->display()))
                                                       : QByteArray();
}

} // namespace

CCompositorWatch::CCompositorWatch()
{
    const QByteArray name = QtDisplayName();
    m_pDisplay = XOpenDisplay(name.isEmpty() ? nullptr : name.constData());
    if (m_pDisplay == nullptr)
        return;
    const QByteArray selection = "_NET_WM_CM_S" + QByteArray::number(DefaultScreen(m_pDisplay));
    m_selection = XInternAtom(m_pDisplay, selection.constData(), False);
    int errorBase = 0;
    int major = 5;
    int minor = 0;
    // Every X server since 2003 has XFixes; without it the state at start is all there is.
    if (XFixesQueryExtension(m_pDisplay, &m_nEventBase, &errorBase)
        && XFixesQueryVersion(m_pDisplay, &major, &minor)) {
        // A compositor that ends without letting go of the selection loses it with its window or
        // its connection.
        XFixesSelectSelectionInput(m_pDisplay, DefaultRootWindow(m_pDisplay), m_selection,
            XFixesSetSelectionOwnerNotifyMask | XFixesSelectionWindowDestroyNotifyMask
                | XFixesSelectionClientCloseNotifyMask);
        m_pNotifier = std::make_unique<QSocketNotifier>(
            ConnectionNumber(m_pDisplay), QSocketNotifier::Read);
        connect(
            m_pNotifier.get(), &QSocketNotifier::activated, this, &CCompositorWatch::ReadEvents);
    }
    // Asked after the events were chosen, so no change falls between the two.
    m_bCompositing = XGetSelectionOwner(m_pDisplay, m_selection) != None;
    // The reply to the question above may have brought events along.
    ReadEvents();
}

CCompositorWatch::~CCompositorWatch()
{
    m_pNotifier.reset();
    if (m_pDisplay != nullptr)
        XCloseDisplay(m_pDisplay);
}

void CCompositorWatch::ReadEvents()
{
    bool compositing = m_bCompositing;
    while (XPending(m_pDisplay) > 0) {
        XEvent event;
        XNextEvent(m_pDisplay, &event);
        if (event.type != m_nEventBase + XFixesSelectionNotify)
            continue;
        const auto &notify = reinterpret_cast<const XFixesSelectionNotifyEvent &>(event);
        // A new owner, or none after the old one let go, went or lost its connection.
        compositing = notify.subtype == XFixesSetSelectionOwnerNotify && notify.owner != None;
    }
    if (compositing == m_bCompositing)
        return;
    m_bCompositing = compositing;
    emit CompositingChanged(compositing);
}
