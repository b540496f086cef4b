// SPDX-License-Identifier: MIT
#include "service/PollHealth.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

using Kind = CPollFailure::Kind;

// Checks the two steps from a poll's answer to the line the user reads. CPollFailure::Of reduces
// an answer to a kind and a short detail; PollHealthText turns the last success and such a failure
// into text. The tables build their inputs by hand, so each step is checked without the other and
// without a network or a clock.
CNewPosts Answer(
    bool answered, const char *problem, bool unauthorized = false, std::int64_t waitUntil = 0)
{
    CNewPosts posts;
    posts.m_bAnswered = answered;
    posts.m_strProblem = QString::fromUtf8(problem);
    posts.m_bUnauthorized = unauthorized;
    posts.m_nWaitUntil = waitUntil;
    return posts;
}

// The order of the checks matters. Without an answer the kind is Network and the noted problem is
// dropped; a refused token gives Token even when no problem is noted; any other problem gives
// Server. A wait time alone is no failure, so a pause asked with posts read whole still counts as
// success.
TEST(PollHealthTest, AnswersFailForTheReasonTheUserCanActOn)
{
    const struct
    {
        const char *name;
        CNewPosts posts;
        // The detail is the problem up to ", error:", so "HTTP 503, error: Service Unavailable"
        // leaves "HTTP 503". A longer one is cut to 48 characters, the ellipsis included. An empty
        // initialiser stands for no failure.
        CPollFailure expected;
    } cases[] = {
        { "posts read whole", Answer(true, ""), {} },
        { "a pause asked with posts read whole", Answer(true, "", false, 5000), {} },
        { "no answer", Answer(false, ""), { Kind::Network, {} } },
        { "no answer, whatever the service noted", Answer(false, "no answer"),
            { Kind::Network, {} } },
        { "an error status", Answer(true, "HTTP 503, error: Service Unavailable"),
            { Kind::Server, QStringLiteral("HTTP 503") } },
        { "a rate limit", Answer(true, "HTTP 429, error: Too many requests", false, 5000),
            { Kind::Server, QStringLiteral("HTTP 429") } },
        { "an answer that is no timeline",
            Answer(true, "no statuses: the answer is <hash>, error: Could not authenticate you."),
            { Kind::Server, QStringLiteral("no statuses: the answer is <hash>") } },
        { "a long problem is cut",
            Answer(true, "the answer breaks off in the middle of an element named status_text_x"),
            { Kind::Server, QStringLiteral("the answer breaks off in the middle of an eleme…") } },
        { "the token refused", Answer(true, "HTTP 401, error: The access token is invalid", true),
            { Kind::Token, QStringLiteral("HTTP 401") } },
        { "the token refused without words", Answer(true, "", true), { Kind::Token, {} } },
    };
    for (const auto &c : cases) {
        const CPollFailure failure = CPollFailure::Of(c.posts);
        // Kind and detail are compared apart, so a failing row shows which of the two is wrong.
        EXPECT_EQ(failure.m_nKind, c.expected.m_nKind) << c.name;
        EXPECT_EQ(failure.m_strDetail, c.expected.m_strDetail) << c.name;
    }
}

// A last success of 0 means there was none: with no failure the text is empty, and with one the
// part about the last success is left out. The brackets go too when a server failure has no
// detail.
TEST(PollHealthTest, TextSaysWhenThePollingLastWorkedAndWhyItFailsNow)
{
    // 2026-12-17 08:05:30 UTC, and the same day at 23:59.
    constexpr std::int64_t Morning = 1'797'494'730;
    // Seconds are dropped, not rounded: 08:05:30 reads 08:05. The zone is passed in, so the
    // results don't depend on the machine's own; at nine hours east the same moment reads 17:05.
    constexpr std::int64_t Night = 1'797'551'940;
    const struct
    {
        const char *name;
        CPollHealth health;
        QString expected;
    } cases[] = {
        { "never polled", {}, QString() },
        { "ok", { Morning, {} }, QStringLiteral("08:05 に取得しました") },
        { "ok at the day's last minute", { Night, {} }, QStringLiteral("23:59 に取得しました") },
        { "no answer before any success", { 0, { Kind::Network, {} } },
            QStringLiteral("取得できません: ネットワーク (応答なし)") },
        { "no answer after a success", { Morning, { Kind::Network, {} } },
            QStringLiteral("取得できません: ネットワーク (応答なし)、最後の成功 08:05") },
        { "a server error after a success", { Night, { Kind::Server, QStringLiteral("HTTP 503") } },
            QStringLiteral("取得できません: サーバーのエラー (HTTP 503)、最後の成功 23:59") },
        { "a server error without words", { 0, { Kind::Server, {} } },
            QStringLiteral("取得できません: サーバーのエラー") },
        { "the token refused after a success",
            { Morning, { Kind::Token, QStringLiteral("HTTP 401") } },
            QStringLiteral(
                "取得できません: トークンが拒否されました (HTTP 401)、最後の成功 08:05") },
    };
    for (const auto &c : cases)
        EXPECT_EQ(PollHealthText(c.health, QTimeZone::utc()), c.expected) << c.name;

    // The time is the user's own.
    EXPECT_EQ(PollHealthText({ Morning, {} }, QTimeZone(9 * 3600)),
        QStringLiteral("17:05 に取得しました"));
}

} // namespace
