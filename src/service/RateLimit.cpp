// SPDX-License-Identifier: MIT
#include "service/RateLimit.h"

#include <QDateTime>
#include <QString>

#include <algorithm>

std::int64_t ReadRateLimitReset(const std::string &value, std::int64_t now)
{
    // Below this a number is a count of seconds, above it a calendar time (2001 on).
    constexpr qint64 CalendarFrom = 1'000'000'000;
    const QString text = QString::fromStdString(value).trimmed();
    bool number = false;
    const qint64 seconds = text.toLongLong(&number);
    std::int64_t reset = 0;
    if (number && seconds >= 0) {
        reset = seconds >= CalendarFrom ? seconds : now + seconds;
    } else {
        const QDateTime time = QDateTime::fromString(text, Qt::ISODateWithMs);
        if (time.isValid())
            reset = time.toSecsSinceEpoch();
    }
    if (reset <= 0)
        reset = now + DefaultRateLimitWait;
    return std::min(reset, now + LongestRateLimitWait);
}
