// SPDX-License-Identifier: MIT
#pragma once

#include "service/Service.h"

#include <QString>

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

// As with the XML timelines: an answer holds a few hundred KiB at the API's largest page, so a
// larger one is refused before it is read.
inline constexpr std::size_t MaxJsonTimelineBytes = 8u * 1024 * 1024;
// A page asks for 40; a server that ignores the limit is read no further than this.
inline constexpr std::size_t MaxPostsPerJsonAnswer = 200;
// Past so many lists the rest of an answer is left out, so a server cannot fill the settings
// dialog without end.
inline constexpr std::size_t MaxJsonListsBytes = 1024u * 1024;
inline constexpr qsizetype MaxJsonLists = 1000;

struct CPostPage
{
    // Oldest first.
    std::vector<CPost> m_posts;
    // Why the answer gave no posts: no JSON, an error object, or what it holds instead; empty
    // when it was an array.
    QString m_strProblem;
};

// A statuses answer (a timeline): each status with an id as the band shows it, its point its
// own id (a boost's own, not the boosted status's).
CPostPage ReadStatusPage(std::string_view body);

// A notifications answer: the status of each mention, its point the notification's id, which is
// what since_id means there. Other notifications are passed over (a server may ignore the filter).
CPostPage ReadMentionPage(std::string_view body);

// A lists answer: each list's id and title, in the answer's order. Nothing when it is no array,
// so a failure can be told from an account without lists.
std::optional<CListItems> ReadListPage(std::string_view body);

// Ids are opaque strings, but every server's grow with time when compared by length and then as
// text: numeric order for Mastodon's digits, and the order of Akkoma's flake ids and snac's
// time-then-hex ids. Negative, zero or positive as a is older than, equal to or newer than b.
int ComparePostIds(const QString &a, const QString &b);

// Orders posts oldest first by their point and keeps each newer than point and than the one
// before it, so a status is shown once whatever the server answers (some ignore since_id, or
// answer everything for an id they do not know). An empty point keeps all but duplicates.
std::vector<CPost> NewerPosts(std::vector<CPost> posts, const QString &point);
