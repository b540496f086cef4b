// SPDX-License-Identifier: MIT
#include "service/bluesky/Timelines.h"

#include "service/RateLimit.h"
#include "service/bluesky/FeedReader.h"
#include "service/bluesky/FeedWalk.h"

#include <QHash>

#include <cstddef>
#include <ctime>
#include <string>
#include <utility>

namespace {

// A page of a hundred posts, each with its embeds and the posts it replies to, holds about a MiB
// at most; a larger answer is refused before it is read, as with the other services.
constexpr std::size_t MaxFeedBytes = 8u * 1024 * 1024;
// A notification carries its post's record only; getPosts answers at most 25 post views.
constexpr std::size_t MaxNotificationsBytes = 4u * 1024 * 1024;
constexpr std::size_t MaxPostsBytes = 2u * 1024 * 1024;
constexpr std::size_t MaxListsBytes = 1024u * 1024;
// Longer lists are split into groups of this size: 60 mentions take three requests, of 25, 25 and
// 10.
constexpr std::size_t MaxUrisPerGetPosts = 25;

std::string Header(const CXrpcAnswer &answer, const char *name)
{
    // A missing header reads as an empty string, so a server that sends no limits isn't taken for
    // one with "0" requests remaining.
    const auto found = answer.m_headers.find(name);
    return found == answer.m_headers.end() ? std::string() : found->second;
}

// Whether the answer can be read; what it says of the server's limits and of the session goes
// into posts either way.
bool Accept(const CXrpcAnswer &answer, const CSession &session, CNewPosts &posts)
{
    if (!answer.m_bArrived) {
        posts.m_strProblem = QStringLiteral("no answer");
        return false;
    }
    posts.m_bAnswered = true;
    // This can happen on a good answer too: a 200 that used up the last request is still read, and
    // the wait time keeps the callers from sending another.
    if (answer.m_nStatus == 429 || Header(answer, "ratelimit-remaining") == "0")
        posts.m_nWaitUntil
            = ReadRateLimitReset(Header(answer, "ratelimit-reset"), std::time(nullptr));
    // Query updates the refusal while it runs, so Accept must be called after it, with the same
    // session.
    if (session.IsRefused())
        posts.m_bUnauthorized = true;
    if (answer.IsOk())
        return true;
    posts.m_strProblem = answer.m_nStatus == 200 ? QStringLiteral("the answer is no JSON object")
                                                 : answer.Describe();
    return false;
}

// The walk over a feed's pages from the newest; nothing when it could not be read whole.
template <typename Read>
std::optional<std::vector<CPost>> WalkFeed(const std::atomic<bool> &stop, CSession &session,
    const char *nsid, const CXrpcParams &params, std::size_t maxBytes, const QString &point,
    Read read, CNewPosts &posts)
{
    CFeedWalk walk(point);
    QString cursor;
    for (;;) {
        // A fresh copy for each page; otherwise the limit and cursor of earlier pages would pile
        // up in the request.
        CXrpcParams pageParams = params;
        // The limit shrinks towards the cap: 20 on a first poll, later 50, and with 70 posts
        // already taken only 30.
        pageParams.emplace_back("limit", QString::number(walk.NextLimit()));
        if (!cursor.isEmpty())
            pageParams.emplace_back("cursor", cursor);
        const CXrpcAnswer answer = session.Query(stop, nsid, pageParams, maxBytes);
        // A failure on a later page gives up the earlier pages too. Showing just the newest posts
        // would put their keys into the point, and the next walk would stop at them and pass over
        // the older posts not yet read.
        if (!Accept(answer, session, posts))
            return std::nullopt;
        CFeedPage page = read(answer.m_body);
        if (!page.m_strProblem.isEmpty()) {
            posts.m_strProblem = std::move(page.m_strProblem);
            return std::nullopt;
        }
        // Take comes first in the condition, so the posts of a last page, which has no cursor, are
        // still kept.
        if (!walk.Take(std::move(page.m_posts)) || page.m_strCursor.isEmpty())
            break;
        if (stop)
            return std::nullopt;
        // Checked only once another page is known to be needed: a walk that finishes on its last
        // permitted request succeeds.
        if (posts.m_nWaitUntil != 0) {
            posts.m_strProblem = QStringLiteral("the rate limit came before the last page");
            return std::nullopt;
        }
        cursor = std::move(page.m_strCursor);
    }
    // NewPosts can be called only on an rvalue, as it empties the walk. It turns the posts oldest
    // first and builds their points.
    return std::move(walk).NewPosts();
}

// The mentions' posts as getPosts gives them now, each at its walk's point; a post deleted since
// its notification is passed over.
std::optional<std::vector<CPost>> FetchMentionedPosts(
    const std::atomic<bool> &stop, CSession &session, std::vector<CPost> mentions, CNewPosts &posts)
{
    std::vector<CPost> shown;
    for (std::size_t first = 0; first < mentions.size(); first += MaxUrisPerGetPosts) {
        if (stop)
            return std::nullopt;
        // The wait may already have been set by the notification walk, in which case not even the
        // first group is requested.
        if (posts.m_nWaitUntil != 0) {
            posts.m_strProblem = QStringLiteral("the rate limit came before the posts were read");
            return std::nullopt;
        }
        const std::size_t end = std::min(mentions.size(), first + MaxUrisPerGetPosts);
        CXrpcParams params;
        for (std::size_t i = first; i < end; ++i)
            params.emplace_back("uris", mentions[i].m_strId);
        const CXrpcAnswer answer
            = session.Query(stop, "app.bsky.feed.getPosts", params, MaxPostsBytes);
        if (!Accept(answer, session, posts))
            return std::nullopt;
        CFeedPage page = ReadPostsAnswer(answer.m_body);
        if (!page.m_strProblem.isEmpty()) {
            posts.m_strProblem = std::move(page.m_strProblem);
            return std::nullopt;
        }
        // The pointers lead into page.m_posts, which must not grow or shrink while the map is in
        // use.
        QHash<QString, CPost *> byUri;
        for (CPost &post : page.m_posts)
            byUri.insert(post.m_strId, &post);
        // Going by the mentions, not by the answer, keeps the walk's oldest-first order however
        // the server sorts its posts. The walk gives each URI once, so no post is moved from
        // twice.
        for (std::size_t i = first; i < end; ++i) {
            CPost *post = byUri.value(mentions[i].m_strId);
            if (!post)
                continue;
            post->m_strPoint = std::move(mentions[i].m_strPoint);
            shown.push_back(std::move(*post));
        }
    }
    return shown;
}

} // namespace

// Picks the query, size limit and page reader for the timeline's kind; the shared walk does the
// rest. Posts are handed over only if every request they needed succeeded, while the problem, rate
// limit and refusal noted by Accept are returned either way.
CNewPosts FetchFeedPosts(const std::atomic<bool> &stop, CSession &session,
    const CTimeline &timeline, const QString &point)
{
    CNewPosts posts;
    std::optional<std::vector<CPost>> walked;
    switch (timeline.m_nKind) {
    case CTimeline::Kind::Home:
        posts.m_strRequest = QStringLiteral("app.bsky.feed.getTimeline");
        walked = WalkFeed(stop, session, "app.bsky.feed.getTimeline", {}, MaxFeedBytes, point,
            ReadFeedPage, posts);
        break;
    case CTimeline::Kind::List:
        posts.m_strRequest = QStringLiteral("app.bsky.feed.getListFeed");
        walked = WalkFeed(stop, session, "app.bsky.feed.getListFeed",
            { { "list", timeline.m_strListId } }, MaxFeedBytes, point, ReadFeedPage, posts);
        break;
    case CTimeline::Kind::Mentions:
        posts.m_strRequest = QStringLiteral("app.bsky.notification.listNotifications");
        // The parameters are a list of pairs, so one name can be sent twice. ReadMentionPage
        // filters by reason again in case the server ignores them.
        walked = WalkFeed(stop, session, "app.bsky.notification.listNotifications",
            { { "reasons", QStringLiteral("mention") }, { "reasons", QStringLiteral("reply") } },
            MaxNotificationsBytes, point, ReadMentionPage, posts);
        // The walk's posts serve here for their URIs and points; what is shown comes from
        // getPosts. With nothing new, that request is saved.
        if (walked && !walked->empty() && !stop)
            walked = FetchMentionedPosts(stop, session, std::move(*walked), posts);
        break;
    }
    // A stop raised during the last request still discards the posts.
    if (walked && !stop)
        posts.m_posts = std::move(*walked);
    return posts;
}

// Reads a single page of up to 100 lists and follows no cursor. An account without lists gives an
// empty result, a failed query none.
std::optional<CListItems> FetchAccountLists(const std::atomic<bool> &stop, CSession &session)
{
    const CXrpcAnswer answer = session.Query(stop, "app.bsky.graph.getLists",
        { { "actor", session.Account().m_strName }, { "limit", QStringLiteral("100") } },
        MaxListsBytes);
    if (!answer.IsOk())
        return std::nullopt;
    return ReadListsAnswer(answer.m_body);
}
