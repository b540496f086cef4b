// SPDX-License-Identifier: MIT
#include "app/AppIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// Drawn rather than shipped as a file: a dark disc with a light band across it.
QPixmap DrawIcon(int size)
{
    QPixmap pixmap(size, size);
    // A new pixmap's contents are undefined, and the corners outside the disc have to stay
    // see-through.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Every measure is a fraction of the edge, so the shape scales: at 32 the disc runs from 1.28
    // to 30.72.
    const qreal s = size;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x1f, 0x2a, 0x44));
    painter.drawEllipse(QRectF(s * 0.04, s * 0.04, s * 0.92, s * 0.92));
    painter.setBrush(QColor(0xf2, 0xb1, 0x34));
    painter.drawRoundedRect(QRectF(s * 0.12, s * 0.40, s * 0.76, s * 0.20), s * 0.06, s * 0.06);
    QPainterPath beak;
    beak.moveTo(s * 0.62, s * 0.30);
    beak.lineTo(s * 0.86, s * 0.36);
    beak.lineTo(s * 0.62, s * 0.40);
    beak.closeSubpath();
    painter.setBrush(QColor(0xe8, 0xe8, 0xf0));
    painter.drawPath(beak);
    return pixmap;
}

} // namespace

// Needs the application object to exist, as QPixmap does.
QIcon LoadAppIcon()
{
    QIcon icon;
    // Each size is drawn afresh, which keeps small icons from being scaled-down large ones.
    for (int size : { 16, 24, 32, 48, 64 })
        icon.addPixmap(DrawIcon(size));
    return icon;
}
