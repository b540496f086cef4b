#pragma once

#include <QImage>
#include <QString>

// One line waiting for the band. The icon belongs to the icon cache or the control window.
class CTweet
{
public:
    virtual ~CTweet() = default;

    QString m_strName;
    QString m_strText;
    const QImage *m_pImage = nullptr;
    bool m_bSystem = false;
};
