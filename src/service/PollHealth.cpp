// SPDX-License-Identifier: MIT
#include "service/PollHealth.h"

#include "platform/Texts.h"

#include <QDateTime>

namespace {

// The problems read from an answer are written for the log; the first clause ("HTTP 503") is
// what fits a tooltip.
QString ShortDetail(const QString &problem)
{
    constexpr qsizetype MaxLength = 48;
    QString detail = problem.section(QLatin1Char(','), 0, 0).simplified();
    // The ellipsis takes one of the 48 places: a clause of 60 characters keeps its first 47.
    if (detail.size() > MaxLength)
        detail = detail.left(MaxLength - 1) + QChar(0x2026);
    return detail;
}

} // namespace

CPollFailure CPollFailure::Of(const CNewPosts &posts)
{
    // The order decides the kind: without an answer nothing else in posts is looked at, and a
    // refused token is tested before the problem text, or it would be reported as a server error
    // whenever that text is filled.
    if (!posts.m_bAnswered)
        return { Kind::Network, {} };
    if (posts.m_bUnauthorized)
        return { Kind::Token, ShortDetail(posts.m_strProblem) };
    if (!posts.m_strProblem.isEmpty())
        return { Kind::Server, ShortDetail(posts.m_strProblem) };
    return {};
}

QString PollHealthText(const CPollHealth &health, const QTimeZone &zone)
{
    const auto time = [&](std::int64_t seconds) {
        return QDateTime::fromSecsSinceEpoch(seconds, zone).toString(QStringLiteral("HH:mm"));
    };
    // The Network case relies on this starting value and just breaks.
    TextId failed = TextId::PollFailedNetwork;
    switch (health.m_lastFailure.m_nKind) {
    case CPollFailure::Kind::None:
        return health.m_nLastSuccess == 0
            ? QString()
            : LoadText(TextId::PollSucceeded).arg(time(health.m_nLastSuccess));
    case CPollFailure::Kind::Network:
        break;
    case CPollFailure::Kind::Server:
        failed = TextId::PollFailedServer;
        break;
    case CPollFailure::Kind::Token:
        failed = TextId::PollFailedToken;
        break;
    }
    QString text = LoadText(failed);
    // Each step wraps the line built so far. The two-argument arg() fills both places in one pass,
    // so a "%1" inside the server's detail is not mistaken for a placeholder.
    if (!health.m_lastFailure.m_strDetail.isEmpty())
        text = LoadText(TextId::PollFailureDetail).arg(text, health.m_lastFailure.m_strDetail);
    // After a failure the last good time is added only if there was one.
    if (health.m_nLastSuccess != 0)
        text = LoadText(TextId::PollLastSuccess).arg(text, time(health.m_nLastSuccess));
    return text;
}
