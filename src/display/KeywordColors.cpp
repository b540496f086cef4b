// SPDX-License-Identifier: MIT
#include "display/KeywordColors.h"

#include "platform/Helpers.h"
#include "platform/IntegerReader.h"
#include "platform/WideCType.h"

namespace {

// Two characters read as the standard string-to-long conversion in base 16 reads them.
long HexPair(const QString &pair)
{
    return static_cast<long>(ReadInteger(pair, 16, IsWideSpace, 0xFFFF).m_nValue);
}

} // namespace

CKeywordColors CKeywordColors::Parse(const QString &lines)
{
    CKeywordColors colors;
    for (const QString &line : SplitLines(lines)) {
        const qsizetype equals = line.indexOf(u'=');
        // No '=' gives -1 and an empty keyword 0; an empty keyword would occur in every text and
        // hide all later rules.
        if (equals <= 0)
            continue;
        // Stays 0 when ParseColor rejects the text, so the rule is still kept, as opaque black.
        QRgb colour = 0;
        ParseColor(line.mid(equals + 1), colour);
        // The first '=' ends the keyword, spaces included; "cat=#FF8000" stores "cat" with
        // 0xFFFF8000.
        colors.m_rules.push_back({ line.left(equals), 0xFF000000 | (colour & 0x00FFFFFF) });
    }
    return colors;
}

QRgb CKeywordColors::GetColor(const QString &name, const QString &text) const
{
    // Rules are tried in the order of their lines, and case matters in the match.
    for (const CRule &rule : m_rules) {
        if (name.contains(rule.m_strKeyword) || text.contains(rule.m_strKeyword))
            return rule.m_color;
    }
    return DefaultColor;
}

void ParseColor(const QString &colourText, QRgb &colour)
{
    // Characters after the seventh are ignored.
    if (colourText.size() < 7 || colourText[0] != u'#')
        return;
    const QRgb red = static_cast<QRgb>(HexPair(colourText.mid(1, 2))) & 0xFF;
    const QRgb green = static_cast<QRgb>(HexPair(colourText.mid(3, 2))) & 0xFF;
    const QRgb blue = static_cast<QRgb>(HexPair(colourText.mid(5, 2))) & 0xFF;
    colour = (colour & 0xFF000000) | (red << 16) | (green << 8) | blue;
}
