// SPDX-License-Identifier: MIT
#pragma once

#include "service/Service.h"

#include <QJsonObject>
#include <QString>

#include <cstddef>
#include <optional>
#include <vector>

// No query takes a limit above 100, so a server that answers more is read no further.
inline constexpr std::size_t MaxItemsPerXrpcAnswer = 100;

// What one answer gives: posts in the answer's order (newest first), each with its key as its
// id; its point is left empty, as only the walk over the pages knows it.
struct CFeedPage
{
    std::vector<CPost> m_posts;
    // Passed back unchanged for the next page; empty on the last one.
    QString m_strCursor;
    // Why the answer holds no list of items; empty when it does.
    QString m_strProblem;
};

// A getTimeline or getListFeed page: {"feed": [{post, reason?, reply?}], "cursor"}. A repost's
// key tells it apart from the post itself and from other reposts of it.
CFeedPage ReadFeedPage(const QJsonObject &answer);

// A getPosts answer: {"posts": [post view]}.
CFeedPage ReadPostsAnswer(const QJsonObject &answer);

// A listNotifications page: the mentions and replies only, whatever else the server sent, each
// keyed by its post's URI (the post a getPosts of that URI gives).
CFeedPage ReadMentionPage(const QJsonObject &answer);

// A getLists answer: each list's name and at-uri; nothing when it holds no list of lists.
std::optional<CListItems> ReadListsAnswer(const QJsonObject &answer);
