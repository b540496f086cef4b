// SPDX-License-Identifier: MIT
#include "display/MuteRules.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <vector>

// Checks which posts a block of mute rules hides and which of its lines are reported as unusable.
// Both tests go through Parse: the first asks IsMuted about one post's name and text, the second
// reads the problems gathered while parsing. A line is taken as a word, an @account or a /regular
// expression/, and a line that fails to parse is left out without disturbing the others.
TEST(MuteRulesTest, WhatEachKindOfLineMutes)
{
    struct Case
    {
        const char *name;
        QString rules;
        QString postName;
        // An account rule looks here for a mention with its @ sign, so "alice says hi" passes an
        // @alice rule. The mention must also end where the account does: "@alice." counts,
        // "@alicea" does not.
        QString text;
        // An expression that runs out of steps counts as no match. Sixty a's and a "!" can be
        // split among the nested repeats in exponentially many ways before /(a+)+$/ fails, so the
        // post stays visible; without the "!" the first attempt succeeds and it is muted.
        bool muted;
    } cases[] = {
        { "NoRules", "", "alice", "anything at all", false },
        { "WordInText", "spoiler", "alice", "a big SPOILER ahead", true },
        { "WordInName", "bot", "NewsBot", "headline", true },
        { "WordAnywhereInAWord", "port", "alice", "the airport is closed", true },
        { "WordAbsent", "spoiler", "alice", "nothing to see", false },
        { "PhraseWithSpace", "good morning", "alice", "Good Morning all", true },
        { "WordBesideBlankLines", "\r\n\r\nspoiler\r\n", "alice", "spoiler", true },
        { "SpacesAroundTrimmed", "  spoiler  ", "alice", "spoiler!", true },
        { "JapaneseWord", "ネタバレ", "alice", "これはネタバレです", true },
        { "AccountIsAuthor", "@alice", "alice", "hello", true },
        { "AccountIgnoresCase", "@Alice", "ALICE", "hello", true },
        { "AccountOnAnyServer", "@alice", "alice@example.social", "hello", true },
        { "AccountOnItsServer", "@alice@example.social", "alice@example.social", "hi", true },
        { "AccountOnAnotherServer", "@alice@example.social", "alice@other.example", "hi", false },
        { "AccountWithServerNotLocal", "@alice@example.social", "alice", "hi", false },
        { "AccountIsBooster", "@bob", "alice \u2190 bob@example.social", "boosted", true },
        { "AccountPrefixIsNotTheAccount", "@ali", "alice", "hello", false },
        { "AccountLongerIsNotTheAccount", "@alice", "alice2", "hello", false },
        { "AccountMentioned", "@alice", "bob", "thanks @alice.", true },
        { "AccountMentionedOnAServer", "@alice", "bob", "cc @Alice@example.social", true },
        { "AccountNameInTextIsNoMention", "@alice", "bob", "alice says hi", false },
        { "MentionOfAnotherAccount", "@alice", "bob", "cc @alicea", false },
        { "AtWithSpaceIsAWord", "@ alice", "bob", "mail me @ alice", true },
        { "ExpressionInText", "/colou?r/", "alice", "What a COLOR", true },
        { "ExpressionInName", "/^news/", "newsdesk", "headline", true },
        { "ExpressionAnchored", "/^news$/", "newsdesk", "headline", false },
        { "ExpressionUnicode", "/ネタ.レ/", "alice", "ネタバレ注意", true },
        { "ShortSlashesAreAWord", "//", "alice", "see https://example.org", true },
        { "BadExpressionIgnored", "/(unclosed/", "alice", "(unclosed", false },
        { "BadExpressionLeavesOthers", "/(unclosed/\r\nspoiler", "alice", "spoiler", true },
        { "LimitSettingIsRefused", "/(*LIMIT_MATCH=99999999)a/", "alice", "a", false },
        { "RunawayExpressionGivesUp", "/(a+)+$/", "alice", QString(60, u'a') + u'!', false },
        { "RunawayExpressionStillMatches", "/(a+)+$/", "alice", QString(60, u'a'), true },
        // Backtracking from every a before the z is found: within the step limit at 12 of them,
        // beyond it at 20, where the expression gives up before it reaches the z.
        { "BacktrackingWithinTheLimit", "/(?:(a+)+$)|z/", "alice", QString(12, u'a') + "!z", true },
        { "BacktrackingBeyondTheLimit", "/(?:(a+)+$)|z/", "alice", QString(20, u'a') + "!z",
          false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CMuteRules::Parse(c.rules).IsMuted(c.postName, c.text), c.muted);
    }
}

TEST(MuteRulesTest, LinesThatMakeNoRuleAreNamed)
{
    // One character over the limit, which counts the expression without its two slashes.
    const QString tooLong = QLatin1Char('/') + QString(CMuteRules::MaxExpressionLength + 1, u'a')
                            + QLatin1Char('/');
    // Exactly at the limit, which must still be accepted.
    const QString longest = QLatin1Char('/') + QString(CMuteRules::MaxExpressionLength, u'a')
                            + QLatin1Char('/');
    struct Case
    {
        const char *name;
        QString rules;
        std::vector<int> lines;
    } cases[] = {
        { "AllGood", "word\r\n@account\r\n/expr+/", {} },
        { "Unclosed", "word\r\n/(unclosed/", { 2 } },
        { "BadRepeat", "/*a/\r\n\r\n/a{2,1}/", { 1, 3 } },
        { "LimitSetting", "/(*LIMIT_MATCH=1)a/", { 1 } },
        { "TooLong", tooLong, { 1 } },
        { "LongestTaken", longest, {} },
        { "LineFeedsCount", "a\n/(/\nb", { 2 } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Collected in the order Parse reports them and compared as a whole, so a missing, extra
        // or misplaced line number fails the case.
        std::vector<int> lines;
        const CMuteRules rules = CMuteRules::Parse(c.rules);
        for (const CMuteRules::CProblem &problem : rules.GetProblems()) {
            lines.push_back(problem.m_nLine);
            EXPECT_FALSE(problem.m_strReason.isEmpty());
        }
        EXPECT_EQ(lines, c.lines);
    }
}
