// SPDX-License-Identifier: MIT
#include "service/RateLimit.h"

#include <gtest/gtest.h>

namespace {

// Feeds ReadRateLimitReset header values in several notations with a fixed Now, so the results
// don't depend on the real clock. Dates and large numbers are moments, while a small number counts
// from Now: "1797415260" and "60" would both mean Now + 60.
TEST(ReadRateLimitResetTest, Table)
{
    // 2026-12-16T10:00:00Z
    constexpr std::int64_t Now = 1797415200;
    const struct
    {
        const char *name;
        const char *value;
        // Unreadable or negative values fall back to the default wait, and distant ones are
        // capped. A moment already past is returned unchanged, here Now - 60.
        std::int64_t reset;
    } cases[] = {
        { "Mastodon: ISO 8601 with microseconds", "2026-12-16T10:05:00.123456Z", Now + 300 },
        { "ISO 8601 with milliseconds", "2026-12-16T10:05:00.000Z", Now + 300 },
        { "ISO 8601 without a fraction", "2026-12-16T10:02:30Z", Now + 150 },
        { "ISO 8601 with an offset", "2026-12-16T11:05:00+01:00", Now + 300 },
        { "calendar seconds", "1797415260", Now + 60 },
        { "seconds from now", "90", Now + 90 },
        { "already over", "2026-12-16T09:59:00Z", Now - 60 },
        { "missing", "", Now + DefaultRateLimitWait },
        { "garbled", "soon", Now + DefaultRateLimitWait },
        { "negative", "-5", Now + DefaultRateLimitWait },
        { "too far away", "2027-01-01T00:00:00Z", Now + LongestRateLimitWait },
        { "too many seconds", "86400", Now + LongestRateLimitWait },
    };
    for (const auto &c : cases)
        EXPECT_EQ(ReadRateLimitReset(c.value, Now), c.reset) << c.name;
}

} // namespace
