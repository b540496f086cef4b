// SPDX-License-Identifier: MIT
#pragma once

#include <QRect>
#include <QWindow>

#include <vector>

// The bounding shape of one of the program's own X11 windows (the X Shape extension): the window
// has no pixels outside it, so what is below shows through even where no compositing manager
// blends the window's alpha. Sent on Qt's own connection, in order with what Qt draws.
class CWindowShape
{
public:
    // False off X11 or where the X server has no Shape extension.
    static bool IsAvailable();
    // Only these rectangles of the window (its device pixels) are shown; none shows nothing.
    static void Set(WId window, const std::vector<QRect> &rectangles);
    // The whole window is shown again.
    static void Clear(WId window);
};
