// SPDX-License-Identifier: MIT
#pragma once

#include "display/DibSection.h"

#include <QImage>
#include <QPainter>

// A painter open on a CDibSection's pixels for as long as this object lives; the pixels stay
// owned by the bitmap and usable after it closes.
class CBmpDC
{
public:
    explicit CBmpDC(CDibSection &bitmap);
    ~CBmpDC();
    CBmpDC(const CBmpDC &) = delete;
    CBmpDC &operator=(const CBmpDC &) = delete;

    // Inactive when the bitmap is empty or its depth cannot be painted on.
    QPainter &GetPainter() { return m_Painter; }
    bool IsActive() const { return m_Painter.isActive(); }

private:
    QImage m_Image;
    QPainter m_Painter;
};
