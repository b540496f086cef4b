// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>

// How long a server that asked for a pause without saying until when is left alone.
inline constexpr std::int64_t DefaultRateLimitWait = 5 * 60;
// Rate limits reset within minutes; a longer wait is a garbled header, not a reason to stop for
// good.
inline constexpr std::int64_t LongestRateLimitWait = 60 * 60;

// Calendar seconds at which the server takes requests again, from its X-RateLimit-Reset: an ISO
// 8601 time as Mastodon sends it, or (as some servers send) calendar seconds or seconds from now.
// A missing or unreadable value waits the default; none waits longer than the longest wait.
std::int64_t ReadRateLimitReset(const std::string &value, std::int64_t now);
