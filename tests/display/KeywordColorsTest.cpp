// SPDX-License-Identifier: MIT
#include "display/KeywordColors.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <vector>

// Pins down how lines of keyword=#rrggbb become colour rules and how a tweet is given its colour.
// The first test reads the rules straight out of Parse, malformed lines included; the second sends
// the parsed rules on to GetColor with a name and a text. The third calls ParseColor alone, which
// changes the caller's colour in place and leaves it untouched when the text is no colour.
TEST(KeywordColorsTest, RulesParseFromLines)
{
    struct Rule
    {
        QString keyword;
        QRgb colour;
    };
    struct Case
    {
        const char *name;
        QString text;
        // A line is split at its first equals sign, so "a==#ff0000" leaves "=#ff0000" as the
        // colour; that does not begin with a hash and the rule comes out opaque black. A bad
        // colour keeps the rule, while a line with no keyword or no equals sign makes none.
        std::vector<Rule> rules;
    } cases[] = {
        { "DialogExample", "@rivedidizav=#ff0000", { { "@rivedidizav", 0xFFFF0000 } } },
        { "Capitals", "@rivedidizav=#FF0000", { { "@rivedidizav", 0xFFFF0000 } } },
        { "NoHashGivesBlack", "a=ff0000", { { "a", 0xFF000000 } } },
        { "TooShortGivesBlack", "a=#ff00", { { "a", 0xFF000000 } } },
        { "SecondEqualsGivesBlack", "a==#ff0000", { { "a", 0xFF000000 } } },
        { "ExtraCharactersIgnored", "a=#12345678zz", { { "a", 0xFF123456 } } },
        { "SpacesAroundKeywordKept", " a =#0000ff", { { " a ", 0xFF0000FF } } },
        { "EmptyAndEqualsFirstLinesSkipped", "\r\n=#ff0000\r\nplain\r\nb=#00ff00",
            { { "b", 0xFF00FF00 } } },
        { "DuplicatesKeptInOrder", "a=#010203\r\na=#040506",
            { { "a", 0xFF010203 }, { "a", 0xFF040506 } } },
        { "LineFeedsSplitRules", "a=#ff0000\nb=#00ff00",
            { { "a", 0xFFFF0000 }, { "b", 0xFF00FF00 } } },
        { "CarriageReturnsSplitRules", "a=#ff0000\rb=#00ff00",
            { { "a", 0xFFFF0000 }, { "b", 0xFF00FF00 } } },
        { "MixedBreaks", "a=#ff0000\r\nb=#00ff00\nc=#0000ff\rd=#010101",
            { { "a", 0xFFFF0000 }, { "b", 0xFF00FF00 }, { "c", 0xFF0000FF },
                { "d", 0xFF010101 } } },
        { "Empty", "", {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const CKeywordColors parsed = CKeywordColors::Parse(c.text);
        // Must stop the case here on a mismatch, as the loop below indexes both lists by the
        // expected size.
        ASSERT_EQ(parsed.GetRules().size(), c.rules.size());
        for (size_t i = 0; i < c.rules.size(); ++i) {
            EXPECT_EQ(parsed.GetRules()[i].m_strKeyword, c.rules[i].keyword);
            EXPECT_EQ(parsed.GetRules()[i].m_color, c.rules[i].colour);
        }
    }
}

TEST(KeywordColorsTest, FirstMatchingLineWins)
{
    // The last keyword is " a " with both spaces: "is a cat" contains it, the bare text "a" does
    // not.
    const CKeywordColors colors
        = CKeywordColors::Parse("news=#ff0000\r\n@bob=#00ff00\r\n a =#0000ff");
    struct Case
    {
        const char *name;
        QString screenName, text;
        // Opaque white stands for no match. With "@bob" and "the news" two rules apply, and the
        // red one wins because its line comes first.
        QRgb colour;
    } cases[] = {
        { "EarlierLineBeatsNameMatch", "@bob", "the news", 0xFFFF0000 },
        { "MatchInName", "@bob", "hello", 0xFF00FF00 },
        { "CaseSensitive", "carol", "NEWS", 0xFFFFFFFF },
        { "SpacesMustBePresent", "carol", "a", 0xFFFFFFFF },
        { "SpacesPresent", "carol", "is a cat", 0xFF0000FF },
        { "NoMatchIsWhite", "carol", "hello", 0xFFFFFFFF },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(colors.GetColor(c.screenName, c.text), c.colour);
    }
}

TEST(ParseColorTest, SetsOnlyRedGreenBlue)
{
    struct Case
    {
        const char *name;
        QString text;
        // Each pair of digits is read as a number of its own: "1g" stops at the g and gives 01,
        // and "-1" gives minus one, of which the low byte FF is kept. "1020304" has the full seven
        // characters, so it is the missing hash that refuses it.
        QRgb before, after;
    } cases[] = {
        { "KeepsAlpha", "#102030", 0x7F000000, 0x7F102030 },
        { "InvalidLeavesColour", "#10203", 0x12345678, 0x12345678 },
        { "NoHashLeavesColour", "1020304", 0x12345678, 0x12345678 },
        { "NonDigitStopsPair", "#1g2030", 0xFF000000, 0xFF012030 },
        { "NoDigitsGiveZero", "#zz2030", 0xFF000000, 0xFF002030 },
        { "LeadingSpaceAccepted", "# f2030", 0xFF000000, 0xFF0F2030 },
        { "FullWidthSpaceAccepted", QString::fromUtf8("#\u3000f2030"), 0, 0x000F2030 },
        { "SignKeepsLowByte", "#-12030", 0xFF000000, 0xFFFF2030 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QRgb colour = c.before;
        ParseColor(c.text, colour);
        EXPECT_EQ(colour, c.after) << std::hex << colour;
    }
}
