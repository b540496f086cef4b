// SPDX-License-Identifier: MIT
#include "platform/WindowShape.h"

#include <QGuiApplication>

#include <X11/Xlib.h>
#include <X11/extensions/shape.h>

namespace {

// Null when there is no application object yet or Qt is not running on X11; callers must check for
// it.
Display *QtDisplay()
{
    const auto *x11 = qGuiApp != nullptr
        ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>()
        : nullptr;
    return x11 != nullptr ? x11->display() : nullptr;
}

} // namespace

bool CWindowShape::IsAvailable()
{
    Display *display = QtDisplay();
    int eventBase = 0;
    int errorBase = 0;
    // The extension's event and error bases are required outputs of the call but are not used.
    return display != nullptr && XShapeQueryExtension(display, &eventBase, &errorBase);
}

void CWindowShape::Set(WId window, const std::vector<QRect> &rectangles)
{
    Display *display = QtDisplay();
    if (display == nullptr)
        return;
    std::vector<XRectangle> shape;
    shape.reserve(rectangles.size());
    // The protocol's rectangles have 16-bit fields, so positions must fit -32768 to 32767 and
    // sizes 0 to 65535.
    for (const QRect &rect : rectangles)
        shape.push_back({ static_cast<short>(rect.x()), static_cast<short>(rect.y()),
            static_cast<unsigned short>(rect.width()),
            static_cast<unsigned short>(rect.height()) });
    // YXBanded promises the server that the rectangles are already sorted by y, then x, in bands
    // of equal top and height; the caller must supply them that way.
    XShapeCombineRectangles(display, static_cast<Window>(window), ShapeBounding, 0, 0, shape.data(),
        static_cast<int>(shape.size()), ShapeSet, YXBanded);
    XFlush(display);
}

void CWindowShape::Clear(WId window)
{
    Display *display = QtDisplay();
    if (display == nullptr)
        return;
    // A mask of None removes the bounding shape.
    XShapeCombineMask(display, static_cast<Window>(window), ShapeBounding, 0, 0, None, ShapeSet);
    XFlush(display);
}
