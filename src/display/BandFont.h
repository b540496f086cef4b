// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// The band's lettering as the user chose it; the defaults are the band's own. Sizes are at a
// device pixel ratio of 1.
struct CBandFont
{
    static constexpr int SizeMin = 12;
    static constexpr int SizeMax = 72;
    static constexpr int OutlineMin = 0;
    static constexpr int OutlineMax = 8;
    static constexpr int DefaultSize = 27;
    static constexpr int DefaultOutline = 2;

    // Asked for by name; the program registers substitutes for it where no such family exists.
    static QString DefaultFamily() { return QStringLiteral("ＭＳ Ｐゴシック"); }

    QString m_strFamily = DefaultFamily();
    // The text line's pixel size; the name line's is 20/27 of it.
    int m_nSize = DefaultSize;
    // The width of the text line's outline; the name line's is half of it.
    int m_nOutline = DefaultOutline;

    bool operator==(const CBandFont &) const = default;
};
