// SPDX-License-Identifier: MIT
#include "platform/GlobalKeys.h"

#include <QKeySequence>
#include <QSocketNotifier>

#include <algorithm>
#include <array>
#include <iterator>

#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

// What the last X request failed with; set by the handler RecordError while a grab is tried.
int g_nLastError = 0;

// Xlib's default handler ends the process on an error; this one notes the code, so that a refused
// grab becomes a result. Xlib ignores the return value.
int RecordError(Display *, XErrorEvent *event)
{
    g_nLastError = event->error_code;
    return 0;
}

// A pair for a key whose keysym cannot be computed from its Qt code.
struct CKeySymOf
{
    Qt::Key m_key;
    unsigned long m_nKeySym;
};

const CKeySymOf KeySyms[] = {
    { Qt::Key_Escape, XK_Escape },
    { Qt::Key_Tab, XK_Tab },
    { Qt::Key_Backspace, XK_BackSpace },
    { Qt::Key_Return, XK_Return },
    { Qt::Key_Enter, XK_KP_Enter },
    { Qt::Key_Insert, XK_Insert },
    { Qt::Key_Delete, XK_Delete },
    { Qt::Key_Pause, XK_Pause },
    { Qt::Key_Print, XK_Print },
    { Qt::Key_ScrollLock, XK_Scroll_Lock },
    { Qt::Key_Home, XK_Home },
    { Qt::Key_End, XK_End },
    { Qt::Key_Left, XK_Left },
    { Qt::Key_Up, XK_Up },
    { Qt::Key_Right, XK_Right },
    { Qt::Key_Down, XK_Down },
    { Qt::Key_PageUp, XK_Prior },
    { Qt::Key_PageDown, XK_Next },
    { Qt::Key_Menu, XK_Menu },
};

// The states of the locks a key may be pressed in.
constexpr std::array<unsigned int, 4> LockVariants = { 0, LockMask, Mod2Mask, LockMask | Mod2Mask };

} // namespace

// Tries the ranges that map by arithmetic, then the table. On false x11Key is left untouched.
bool CGlobalKeys::ToX11Key(QKeyCombination key, CX11Key &x11Key)
{
    const int code = key.key();
    unsigned long keySym = NoSymbol;
    // Letters come first, as the range below contains them too. Qt names them by their capitals, X
    // by the unshifted keysym; Shift travels in the modifiers instead.
    if (code >= Qt::Key_A && code <= Qt::Key_Z)
        keySym = XK_a + (code - Qt::Key_A);
    else if (code >= Qt::Key_Space && code <= Qt::Key_ydiaeresis)
        keySym = static_cast<unsigned long>(code);
    else if (code >= Qt::Key_F1 && code <= Qt::Key_F35)
        keySym = XK_F1 + (code - Qt::Key_F1);
    else if (const auto *found = std::find_if(std::begin(KeySyms), std::end(KeySyms),
                 [&](const CKeySymOf &k) { return k.m_key == code; });
             found != std::end(KeySyms))
        keySym = found->m_nKeySym;
    if (keySym == NoSymbol)
        return false;
    const Qt::KeyboardModifiers modifiers = key.keyboardModifiers();
    x11Key.m_nKeySym = keySym;
    x11Key.m_nModifiers = (modifiers.testFlag(Qt::ShiftModifier) ? ShiftMask : 0)
        | (modifiers.testFlag(Qt::ControlModifier) ? ControlMask : 0)
        | (modifiers.testFlag(Qt::AltModifier) ? Mod1Mask : 0)
        | (modifiers.testFlag(Qt::MetaModifier) ? Mod4Mask : 0);
    return true;
}

bool CGlobalKeys::IsSupported(const QString &platformName)
{
    return platformName == QLatin1String("xcb");
}

CGlobalKeys::CGlobalKeys()
    : m_pDisplay(XOpenDisplay(nullptr))
{
    if (m_pDisplay == nullptr)
        return;
    // Pressed comes out of ReadEvents, which runs when this connection's socket has data, so the
    // thread needs a running Qt event loop.
    m_pNotifier
        = std::make_unique<QSocketNotifier>(ConnectionNumber(m_pDisplay), QSocketNotifier::Read);
    connect(m_pNotifier.get(), &QSocketNotifier::activated, this, &CGlobalKeys::ReadEvents);
}

CGlobalKeys::~CGlobalKeys()
{
    if (m_pDisplay == nullptr)
        return;
    // The notifier watches the connection's descriptor, so it goes before that is closed.
    m_pNotifier.reset();
    // Closing the connection lets go of every grab it holds.
    XCloseDisplay(m_pDisplay);
}

// Lets go of what id held before trying the new key, so a result of Taken or Unavailable leaves id
// with no key at all. An empty sequence only clears.
CGlobalKeys::Grab CGlobalKeys::Set(int id, const QKeySequence &keys)
{
    if (m_pDisplay == nullptr)
        return keys.isEmpty() ? Grab::Cleared : Grab::Unavailable;
    for (auto held = m_held.begin(); held != m_held.end();) {
        if (held->m_nId != id) {
            ++held;
            continue;
        }
        GrabVariants(*held, false);
        held = m_held.erase(held);
    }
    if (keys.isEmpty())
        return Grab::Cleared;
    CX11Key x11Key;
    // Only the first combination of a sequence is used.
    if (!ToX11Key(keys[0], x11Key))
        return Grab::Unavailable;
    const KeyCode keyCode = XKeysymToKeycode(m_pDisplay, x11Key.m_nKeySym);
    // No key of the present keyboard mapping produces this keysym.
    if (keyCode == 0)
        return Grab::Unavailable;
    const CHeld key { id, keyCode, x11Key.m_nModifiers };
    if (!GrabVariants(key, true)) {
        // Some variants may have been grabbed before the one another client holds.
        GrabVariants(key, false);
        return Grab::Taken;
    }
    m_held.push_back(key);
    return Grab::Grabbed;
}

// Grabs or releases the key once for each state of the locks. X matches modifiers exactly, so with
// the plain variant alone the key would do nothing while Caps Lock is on. Only BadAccess, another
// client's grab, counts as failure.
bool CGlobalKeys::GrabVariants(const CHeld &key, bool grab)
{
    const Window root = DefaultRootWindow(m_pDisplay);
    // Errors of earlier requests arrive now, under the previous handler, and are not taken for the
    // grab's.
    XSync(m_pDisplay, False);
    // The handler is the process's; it is ours only until the replies are in.
    g_nLastError = Success;
    XErrorHandler previous = XSetErrorHandler(RecordError);
    for (const unsigned int locks : LockVariants) {
        if (grab)
            XGrabKey(m_pDisplay, static_cast<int>(key.m_nKeyCode), key.m_nModifiers | locks, root,
                False, GrabModeAsync, GrabModeAsync);
        else
            XUngrabKey(
                m_pDisplay, static_cast<int>(key.m_nKeyCode), key.m_nModifiers | locks, root);
    }
    // Requests are sent without waiting; this brings their errors in before the handler is put
    // back.
    XSync(m_pDisplay, False);
    XSetErrorHandler(previous);
    return g_nLastError != BadAccess;
}

void CGlobalKeys::ReadEvents()
{
    // Xlib may read several events at once from the socket, so the queue is drained rather than
    // one event taken per activation.
    while (XPending(m_pDisplay) > 0) {
        XEvent event;
        XNextEvent(m_pDisplay, &event);
        if (event.type != KeyPress)
            continue;
        // Undoes the lock variants: Ctrl+A with Caps Lock on reports ControlMask | LockMask, but
        // m_held stores ControlMask alone.
        const unsigned int modifiers = event.xkey.state & ~(LockMask | Mod2Mask);
        for (const CHeld &held : m_held) {
            if (held.m_nKeyCode == event.xkey.keycode && held.m_nModifiers == modifiers) {
                emit Pressed(held.m_nId);
                break;
            }
        }
    }
}
