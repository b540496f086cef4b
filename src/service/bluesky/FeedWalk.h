// SPDX-License-Identifier: MIT
#pragma once

#include "service/Service.h"

#include <QSet>
#include <QString>

#include <vector>

// The first poll after Start shows one page of this many, as the API v1 path shows one answer's
// worth.
inline constexpr int FirstPageSize = 20;
// Later pages: most polls find a few new posts, so one request of this many covers a quiet
// minute, and two reach the cap of a busy one.
inline constexpr int FollowingPageSize = 50;
// A poll shows at most this many; the rest of a flood is passed over.
inline constexpr int MaxNewPerPoll = 100;
// Keys a point holds: two polls at the cap, so after a flood the keys of the poll before it are
// still there, and a run of deleted posts at the top of a feed still leaves a seen one to stop at.
// Each key takes 8 characters: a point is at most 1600.
inline constexpr qsizetype SeenKeysKept = 2 * MaxNewPerPoll;

// "New since the last poll" on a feed without since_id: the feed is read newest first, page by
// page, until an item already seen or the cap. What was seen is the point itself: short hashes of
// the recent keys, newest first.
class CFeedWalk
{
public:
    explicit CFeedWalk(const QString &point);

    // The limit to ask the next page with.
    int NextLimit() const;
    // Takes a page (newest first, each post keyed by its id); false once the walk is over: an
    // item seen, the cap, a page that brought nothing new, or the first poll's one page.
    bool Take(std::vector<CPost> page);
    // The new posts, oldest first, each once; each one's point holds its key and the keys of the
    // posts before it.
    std::vector<CPost> NewPosts() &&;

private:
    // The point's keys, newest first; empty for the first poll.
    QString m_strSeen;
    QSet<QString> m_seen;
    QSet<QString> m_taken;
    // Newest first, as read.
    std::vector<CPost> m_posts;
    bool m_bOver = false;
};
