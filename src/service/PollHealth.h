// SPDX-License-Identifier: MIT
#pragma once

#include "service/Service.h"

#include <QString>
#include <QTimeZone>

#include <cstdint>

// Why an answer, or a round of them, did not bring the timeline, in the terms the user can act on.
struct CPollFailure
{
    enum class Kind {
        // Nothing failed.
        None,
        // No answer came: the network or the server cannot be reached.
        Network,
        // The server answered with an error, a refusal other than of the token, or a pause.
        Server,
        // The server no longer takes the account's token.
        Token,
    };
    Kind m_nKind = Kind::None;
    // A few words from the answer, such as "HTTP 503"; may be empty.
    QString m_strDetail;

    // How posts failed, if they did.
    static CPollFailure Of(const CNewPosts &posts);
    bool operator==(const CPollFailure &) const = default;
};

// How the polling went: a plain copy the poller hands to whoever shows it.
struct CPollHealth
{
    // Calendar seconds of the last round whose every answer came whole; 0 for none yet.
    std::int64_t m_nLastSuccess = 0;
    // Why the last round failed; Kind::None when it did not (or none asked anything yet).
    CPollFailure m_lastFailure;

    bool operator==(const CPollHealth &) const = default;
};

// One line that tells the user how the polling went, times shown in zone; empty before the first
// round that asked anything.
QString PollHealthText(
    const CPollHealth &health, const QTimeZone &zone = QTimeZone::systemTimeZone());
