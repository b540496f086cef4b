// SPDX-License-Identifier: MIT
#pragma once

#include <QKeyCombination>
#include <QObject>
#include <QString>

#include <memory>
#include <vector>

class QKeySequence;
class QSocketNotifier;
struct _XDisplay;

// Keys that reach the program wherever the focus is: grabbed on the X server's root window over
// a connection of their own, so Qt's own connection never sees them. X11 only.
class CGlobalKeys : public QObject
{
    Q_OBJECT

public:
    enum class Grab {
        Grabbed,
        // An empty sequence: nothing is held for the id any more.
        Cleared,
        // Another client holds the key; it is left to that client.
        Taken,
        // No key of this keyboard gives it, or there is no X server to ask.
        Unavailable,
    };

    // An X key and its modifier mask for a combination, as XGrabKey takes them; false for a key
    // without an X key symbol here.
    struct CX11Key
    {
        unsigned long m_nKeySym = 0;
        unsigned int m_nModifiers = 0;
        bool operator==(const CX11Key &) const = default;
    };
    static bool ToX11Key(QKeyCombination key, CX11Key &x11Key);

    // Only a program on the X11 platform can grab keys from the X server it shows on.
    static bool IsSupported(const QString &platformName);

    // Connects to the X server $DISPLAY names.
    CGlobalKeys();
    ~CGlobalKeys() override;

    // Grabs the first combination of keys for id, after letting go of what id held.
    Grab Set(int id, const QKeySequence &keys);

signals:
    void Pressed(int id);

private:
    struct CHeld
    {
        int m_nId = 0;
        unsigned int m_nKeyCode = 0;
        unsigned int m_nModifiers = 0;
    };

    // Grabs or lets go of the key with each state of Caps Lock and Num Lock, which X counts as
    // modifiers; false when another client holds it.
    bool GrabVariants(const CHeld &key, bool grab);
    void ReadEvents();

    _XDisplay *m_pDisplay = nullptr;
    std::unique_ptr<QSocketNotifier> m_pNotifier;
    std::vector<CHeld> m_held;
};
