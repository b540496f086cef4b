// SPDX-License-Identifier: MIT
#pragma once

#include "display/BandFont.h"
#include "display/Tweet.h"

#include <QFont>
#include <QImage>
#include <QRgb>
#include <QString>

#include <functional>
#include <memory>

// Renders a tweet once into its sprite (icon box, name line, text line), composed in device
// pixels at the screen's device pixel ratio so that every edge is sharp. A copy goes to each run
// of the sprite thread, so the band may set its own up again while a build is in flight.
class CSpriteBuilder
{
public:
    using KeywordColorLookup = std::function<QRgb(const QString &name, const QString &text)>;

    static constexpr QRgb NameColor = 0xFF8BBBEB;
    static constexpr QRgb NoIconColor = 0x80FFFFFF;
    // Distances at a device pixel ratio of 1; Scaled gives them in device pixels.
    static constexpr int IconWidth = 48;
    static constexpr int IconHeight = 48;
    static constexpr int IconSpace = 6;
    static constexpr int LineSpace = 1;
    static constexpr int Margin = 3;
    static constexpr int RightMargin = 5;

    // Creates the fonts and measures the lines at a ratio of 1.
    CSpriteBuilder();

    void SetDevicePixelRatio(qreal ratio);
    // Makes the fonts anew and measures the lines again: the band's height follows the size.
    void SetFont(const CBandFont &font);
    const CBandFont &GetFont() const { return m_Font; }
    qreal GetDevicePixelRatio() const { return m_dRatio; }
    // A distance of the band at ratio 1, in device pixels.
    int Scaled(int pixels) const;
    // Sprites wider than this (0: no limit) have their lines cut short with an ellipsis.
    void SetMaxWidth(int pixels) { m_nMaxWidth = pixels; }
    // The owner tells which colour a tweet's text takes; without it every text is white. Called
    // on the sprite thread, so it holds what it uses (the band gives it the rules by value).
    void SetKeywordColorLookup(KeywordColorLookup lookup);

    int GetNameHeight() const { return Scaled(m_nNameHeight); }
    int GetTextHeight() const { return Scaled(m_nTextHeight); }
    int GetBandHeight() const;

    // Null when the bitmap cannot be allocated. Premultiplied ARGB, as the band's frames are, so
    // a frame takes the sprite's pixels as they stand.
    std::unique_ptr<QImage> Build(const CTweet &tweet) const;

    // Premultiplies a straight ARGB32 image in place, rounding down as c * a / 255 does, and
    // makes it ARGB32_Premultiplied.
    static void Premultiply(QImage &image);

private:
    // The fonts at the ratio, the heights at 1.
    void MakeFonts();

    qreal m_dRatio = 1.0;
    CBandFont m_Font;
    QFont m_NameFont;
    QFont m_TextFont;
    // Measured at ratio 1: the band is exactly twice as high at 2.
    int m_nNameHeight = 0;
    int m_nTextHeight = 0;
    int m_nMaxWidth = 0;
    KeywordColorLookup m_KeywordColor = [](const QString &, const QString &) -> QRgb {
        return 0xFFFFFFFF;
    };
};
