// SPDX-License-Identifier: MIT
// Prints how long 100 mute rules take on a 140-character post that none of them matches, and how
// long one runaway expression may hold a post before it counts as no match.
#include "display/MuteRules.h"

#include "Rounds.h"

#include <QStringList>

#include <cstdio>
#include <vector>

int main()
{
    // As users write them: mostly words, some accounts, some expressions.
    QStringList lines;
    for (int i = 0; i < 60; ++i)
        lines << QStringLiteral("keyword%1").arg(i);
    for (int i = 0; i < 20; ++i)
        lines << QStringLiteral("@account%1@example.social").arg(i);
    for (int i = 0; i < 20; ++i)
        lines << QStringLiteral("/\\bpattern%1(s|es)?\\b/").arg(i);
    const CMuteRules rules = CMuteRules::Parse(lines.join(QStringLiteral("\r\n")));
    QString post = QStringLiteral("An ordinary post that mentions @someone@example.org and none "
                                  "of the hundred rules, so that every one of them is tried ");
    post = post.leftJustified(140, u'.', true);
    const QString name = QStringLiteral("alice@example.org");

    bool sink = false;
    std::vector<double> rates;
    for (int round = 0; round < 5; ++round)
        rates.push_back(MeasureRound([&] { sink ^= rules.IsMuted(name, post); }, 0.4));
    std::printf("mute_rules_match_us: %.2f us\n", 1e6 / Median(rates));

    const CMuteRules runaway = CMuteRules::Parse(QStringLiteral("/(a+)+$/"));
    const QString trap = QString(139, u'a') + u'!';
    rates.clear();
    for (int round = 0; round < 5; ++round)
        rates.push_back(MeasureRound([&] { sink ^= runaway.IsMuted(name, trap); }, 0.4));
    std::printf("mute_rule_runaway_us: %.2f us\n", 1e6 / Median(rates));
    return sink ? 1 : 0;
}
