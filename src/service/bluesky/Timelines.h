// SPDX-License-Identifier: MIT
#pragma once

#include "service/Service.h"
#include "service/bluesky/Session.h"

#include <QString>

#include <atomic>
#include <optional>

// What timeline holds that point has not seen, asked through the account's session: oldest
// first, each post once. A rate limit sets the wait, a refused session marks the answer
// unauthorized; a walk that could not be read whole shows nothing, so no post is passed over.
CNewPosts FetchFeedPosts(const std::atomic<bool> &stop, CSession &session,
    const CTimeline &timeline, const QString &point);

// The account's lists; nothing when the request fails or the answer holds no lists.
std::optional<CListItems> FetchAccountLists(const std::atomic<bool> &stop, CSession &session);
