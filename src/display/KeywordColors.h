// SPDX-License-Identifier: MIT
#pragma once

#include <QRgb>
#include <QString>

#include <vector>

// The colour rules of the band's text: "keyword=#RRGGBB" lines, the first rule whose keyword
// occurs in a tweet's name or text giving its colour. A value: the band and its sprite thread
// each hold their own copy, so looking a colour up takes no lock.
class CKeywordColors
{
public:
    struct CRule
    {
        QString m_strKeyword;
        QRgb m_color = 0xFF000000;
        bool operator==(const CRule &) const = default;
    };

    static constexpr QRgb DefaultColor = 0xFFFFFFFF;

    CKeywordColors() = default;
    // Lines without a keyword before their '=' are skipped; any line break separates lines.
    static CKeywordColors Parse(const QString &lines);

    // The colour of the first rule whose keyword occurs in name or text, else opaque white.
    QRgb GetColor(const QString &name, const QString &text) const;
    const std::vector<CRule> &GetRules() const { return m_rules; }

    bool operator==(const CKeywordColors &) const = default;

private:
    std::vector<CRule> m_rules;
};

// Reads "#RRGGBB" into the red, green and blue bytes of colour, leaving its alpha as it was; a
// text that is too short or lacks the '#' leaves colour unchanged.
void ParseColor(const QString &colourText, QRgb &colour);
