// SPDX-License-Identifier: MIT
#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <vector>

// The mute rules: one a line, "word", "@account" or "/regular expression/", each matched against
// a post's name and text without regard to case. A word matches anywhere; an account matches the
// name's accounts (the author, and who boosted it) and the text's mentions, "@alice" also naming
// alice on any other server; an expression matches anywhere. A value: the poller holds its own
// copy.
class CMuteRules
{
public:
    // A line that makes no rule, and why.
    struct CProblem
    {
        // From 1.
        int m_nLine = 0;
        QString m_strReason;
    };

    // Longer expressions are refused: the length bounds how long one takes to compile.
    static constexpr int MaxExpressionLength = 200;
    // The steps one expression may take on one text before it counts as not matching, so no
    // expression keeps the poller from the next post (a few milliseconds at most).
    static constexpr int MatchStepLimit = 100000;

    CMuteRules() = default;
    // Lines that make no rule are skipped and named in GetProblems; blank lines are no rule.
    static CMuteRules Parse(const QString &lines);

    bool IsMuted(const QString &name, const QString &text) const;
    const std::vector<CProblem> &GetProblems() const { return m_problems; }

private:
    // Folded to lower case.
    QStringList m_words;
    QStringList m_accounts;
    std::vector<QRegularExpression> m_expressions;
    std::vector<CProblem> m_problems;
};
