// SPDX-License-Identifier: MIT
#pragma once

#include "service/Service.h"

#include <QString>

#include <atomic>
#include <optional>
#include <string>

// What timeline holds newer than point (a since_id), asked of the server at apiBase (its root)
// with the account's bearer token: oldest first, each status once whatever the server answers.
// A rate limit sets the wait, a refused token marks the answer unauthorized.
CNewPosts FetchTimeline(const std::atomic<bool> &stop, const std::string &apiBase,
                        const std::string &token, const CTimeline &timeline, const QString &point);

// The account's lists; nothing when the request fails or the answer is no list.
std::optional<CListItems> FetchListItems(const std::atomic<bool> &stop, const std::string &apiBase,
                                         const std::string &token);
