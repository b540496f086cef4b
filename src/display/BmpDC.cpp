// SPDX-License-Identifier: MIT
#include "display/BmpDC.h"

// Keeps a painter active on the bitmap's image from construction to destruction, unless that image
// is null or Indexed8.
CBmpDC::CBmpDC(CDibSection &bitmap) : m_Image(bitmap.GetImage())
{
    if (!m_Image.isNull() && m_Image.format() != QImage::Format_Indexed8)
        m_Painter.begin(&m_Image);
}

CBmpDC::~CBmpDC()
{
    if (m_Painter.isActive())
        m_Painter.end();
}
