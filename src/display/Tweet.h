// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <QString>

// One line waiting for the band. The icon is shared with the icon cache or the control window
// (a QImage copy shares its pixels), so it stays whole after the cache let it go.
class CTweet
{
public:
    virtual ~CTweet() = default;

    QString m_strName;
    QString m_strText;
    QImage m_image;
    bool m_bSystem = false;
    // Given by the display queue as the tweet enters it, never 0: tells a tweet apart from one
    // that came later, although both may live at the same address.
    quint64 m_nSerial = 0;
};
