// SPDX-License-Identifier: MIT
#include "display/MuteRules.h"

#include "platform/Helpers.h"
#include "platform/Texts.h"

#include <algorithm>

namespace {

bool IsAccountCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'.' || c == u'-' || c == u'@';
}

// The runs of account characters in text, lower-cased, without the full stop or hyphen that
// may end a sentence after them; with mentionsOnly, only the runs that start with '@', without it.
QStringList Accounts(const QString &text, bool mentionsOnly)
{
    QStringList accounts;
    qsizetype i = 0;
    while (i < text.size()) {
        if (!IsAccountCharacter(text[i])) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        while (i < text.size() && IsAccountCharacter(text[i]))
            ++i;
        QString run = text.mid(start, i - start).toLower();
        if (mentionsOnly) {
            if (!run.startsWith(u'@'))
                continue;
            run.remove(0, 1);
        }
        while (run.endsWith(u'.') || run.endsWith(u'-'))
            run.chop(1);
        if (!run.isEmpty())
            accounts.append(run);
    }
    return accounts;
}

bool NamesAccount(const QStringList &accounts, const QString &account)
{
    // "alice" stands for alice on every server, "alice@example.social" for that one alone.
    const bool anyServer = !account.contains(u'@');
    for (const QString &candidate : accounts) {
        if (candidate == account || (anyServer && candidate.startsWith(account + u'@')))
            return true;
    }
    return false;
}

} // namespace

CMuteRules CMuteRules::Parse(const QString &lines)
{
    CMuteRules rules;
    int number = 0;
    for (const QString &raw : SplitLines(lines)) {
        ++number;
        const QString line = raw.trimmed();
        if (line.isEmpty())
            continue;
        if (line.size() >= 3 && line.startsWith(u'/') && line.endsWith(u'/')) {
            const QString pattern = line.mid(1, line.size() - 2);
            if (pattern.size() > MaxExpressionLength) {
                rules.m_problems.push_back(
                    { number, LoadText(TextId::MuteRuleTooLong).arg(MaxExpressionLength) });
                continue;
            }
            const auto options = QRegularExpression::CaseInsensitiveOption;
            // Checked alone first, so the reason speaks of what the user wrote.
            const QRegularExpression alone(pattern, options);
            // The limit holds only at the very start; the group keeps the expression from
            // raising it again with a setting of its own.
            QRegularExpression bounded(
                QStringLiteral("(*LIMIT_MATCH=%1)(?:%2)").arg(MatchStepLimit).arg(pattern),
                options);
            const QRegularExpression &failed = !alone.isValid() ? alone : bounded;
            if (!failed.isValid()) {
                rules.m_problems.push_back({ number, failed.errorString() });
                continue;
            }
            bounded.optimize();
            rules.m_expressions.push_back(std::move(bounded));
        } else if (line.size() >= 2 && line.startsWith(u'@')
                   && std::all_of(line.begin(), line.end(), IsAccountCharacter)) {
            rules.m_accounts.append(line.mid(1).toLower());
        } else {
            rules.m_words.append(line);
        }
    }
    return rules;
}

bool CMuteRules::IsMuted(const QString &name, const QString &text) const
{
    for (const QString &word : m_words) {
        if (name.contains(word, Qt::CaseInsensitive) || text.contains(word, Qt::CaseInsensitive))
            return true;
    }
    if (!m_accounts.isEmpty()) {
        const QStringList named = Accounts(name, false);
        const QStringList mentioned = Accounts(text, true);
        for (const QString &account : m_accounts) {
            if (NamesAccount(named, account) || NamesAccount(mentioned, account))
                return true;
        }
    }
    for (const QRegularExpression &expression : m_expressions) {
        if (expression.match(name).hasMatch() || expression.match(text).hasMatch())
            return true;
    }
    return false;
}
