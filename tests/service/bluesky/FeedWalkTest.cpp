// SPDX-License-Identifier: MIT
#include "service/bluesky/FeedWalk.h"

#include "QtPrinters.h"
#include "service/bluesky/FeedReader.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// A feed item written as "p7" (post p7 by alice), "p7<bob" (bob's repost of it) or
// "p7<bob@10:00" (at that time); its text is the post's name.
QJsonObject Item(const QString &notation)
{
    const QStringList parts = notation.split(u'<');
    const QString name = parts[0];
    const QJsonObject post {
        { "uri", u"at://did:plc:alice/app.bsky.feed.post/"_qs + name },
        { "author", QJsonObject { { "did", "did:plc:alice" }, { "handle", "alice" } } },
        { "record", QJsonObject { { "text", name } } },
        { "indexedAt", "2026-12-16T09:00:00.000Z" },
    };
    if (parts.size() == 1)
        return { { "post", post } };
    const QStringList by = parts[1].split(u'@');
    const QString at = by.size() > 1 ? by[1] : u"10:00"_qs;
    return { { "post", post },
        { "reason",
            QJsonObject { { "$type", "app.bsky.feed.defs#reasonRepost" },
                { "by", QJsonObject { { "did", u"did:plc:"_qs + by[0] }, { "handle", by[0] } } },
                { "indexedAt", u"2026-12-16T"_qs + at + u":00.000Z"_qs } } } };
}

// Posts p<from> to p<to>, oldest first.
QStringList Posts(int from, int to)
{
    QStringList posts;
    for (int i = from; i <= to; ++i)
        posts << u"p"_qs + QString::number(i);
    return posts;
}

// A server's feed, oldest first as written; it answers newest first, at most pageCap items a
// page whatever the limit asked, and with overlap each page starts again at the last item of the
// one before; one that ignores the cursor answers its first page again.
struct CFeed
{
    QStringList m_items;
    int m_nPageCap = 100;
    bool m_bOverlap = false;
    bool m_bIgnoresCursor = false;
};

std::vector<CPost> Walk(const CFeed &feed, const QString &point)
{
    QJsonArray items;
    for (auto it = feed.m_items.crbegin(); it != feed.m_items.crend(); ++it)
        items.append(Item(*it));
    CFeedWalk walk(point);
    qsizetype at = 0;
    for (;;) {
        const qsizetype size = std::min<qsizetype>(walk.NextLimit(), feed.m_nPageCap);
        QJsonObject answer { { "feed", QJsonArray() } };
        QJsonArray page;
        for (qsizetype i = at; i < std::min(at + size, items.size()); ++i)
            page.append(items[i]);
        answer["feed"] = page;
        const qsizetype next = at + size - (feed.m_bOverlap ? 1 : 0);
        if (at + size < items.size())
            answer["cursor"] = QString::number(next);
        const CFeedPage read = ReadFeedPage(answer);
        if (!walk.Take(read.m_posts) || read.m_strCursor.isEmpty())
            break;
        if (!feed.m_bIgnoresCursor)
            at = read.m_strCursor.toLongLong();
    }
    return std::move(walk).NewPosts();
}

// What the band shows of posts, in their order: "p7" or "p7<bob".
QStringList Shown(const std::vector<CPost> &posts)
{
    QStringList shown;
    for (const CPost &post : posts) {
        const qsizetype arrow = post.m_strName.indexOf(u" \u2190 "_qs);
        shown << post.m_strText + (arrow < 0 ? QString() : u"<"_qs + post.m_strName.mid(arrow + 3));
    }
    return shown;
}

// The point a poller holds once it queued every post of a poll (what it held if none).
QString PointAfter(const std::vector<CPost> &posts, const QString &before)
{
    return posts.empty() ? before : posts.back().m_strPoint;
}

TEST(FeedWalkTest, NewSinceTheLastPoll)
{
    const struct
    {
        const char *name;
        // The feed at the first poll after Start, then at the next one.
        CFeed first;
        CFeed next;
        QStringList firstShown;
        QStringList nextShown;
    } cases[] = {
        { "the first poll shows the newest page only", { Posts(1, 30) }, { Posts(1, 31) },
            Posts(11, 30), { u"p31"_qs } },
        { "nothing new", { Posts(1, 5) }, { Posts(1, 5) }, Posts(1, 5), {} },
        { "a page boundary inside the new posts", { Posts(1, 5) }, { Posts(1, 75) }, Posts(1, 5),
            Posts(6, 75) },
        { "a server that pages by three", { Posts(1, 5) }, { Posts(1, 12), 3 }, Posts(1, 5),
            Posts(6, 12) },
        { "two posts at the same time on either side of a page boundary", { Posts(1, 2) },
            { { "p1", "p2", "p3<bob@10:00", "p4<carol@10:00", "p5" }, 2 }, Posts(1, 2),
            { u"p3<bob"_qs, u"p4<carol"_qs, u"p5"_qs } },
        { "one post reposted by two at the same time", { Posts(1, 2) },
            { { "p1", "p2", "p1<bob@10:00", "p1<carol@10:00" } }, Posts(1, 2),
            { u"p1<bob"_qs, u"p1<carol"_qs } },
        { "a deleted post: the last one seen is gone", { Posts(1, 5) },
            { { "p1", "p2", "p3", "p4", "p6", "p7" } }, Posts(1, 5), { u"p6"_qs, u"p7"_qs } },
        { "the last three seen are gone and nothing is new", { Posts(1, 5) }, { Posts(1, 2) },
            Posts(1, 5), {} },
        { "a repost of an old post, then of a post seen as a repost", { Posts(1, 5) },
            { { "p1", "p2", "p3", "p4", "p5", "p1<bob@10:00", "p6", "p1<carol@10:01" } },
            Posts(1, 5), { u"p1<bob"_qs, u"p6"_qs, u"p1<carol"_qs } },
        { "a repost seen, then the post itself and another repost", { { "p0", "p1<bob" } },
            { { "p0", "p1<bob", "p1", "p1<bob@11:00" } }, { u"p0"_qs, u"p1<bob"_qs },
            { u"p1"_qs, u"p1<bob"_qs } },
        { "the 100-post cap: the newest hundred", { Posts(1, 5) }, { Posts(1, 155) }, Posts(1, 5),
            Posts(56, 155) },
        { "a server whose pages repeat the last item of the one before", { Posts(1, 5) },
            { Posts(1, 20), 4, true }, Posts(1, 5), Posts(6, 20) },
        { "a server that answers the first page again for every cursor", { Posts(1, 5) },
            { Posts(1, 80), 100, false, true }, Posts(1, 5), Posts(31, 80) },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<CPost> first = Walk(c.first, QString());
        EXPECT_EQ(Shown(first), c.firstShown);
        const QString point = PointAfter(first, QString());
        const std::vector<CPost> next = Walk(c.next, point);
        EXPECT_EQ(Shown(next), c.nextShown);
        // Asked again, the same feed has nothing new.
        EXPECT_EQ(Shown(Walk(c.next, PointAfter(next, point))), QStringList());
    }
}

// The poller keeps the point of the last post it queued: a stop after the third of five new
// posts leaves the other two for the next poll.
TEST(FeedWalkTest, EachPostsPointHoldsThePostsBeforeIt)
{
    const CFeed feed { Posts(1, 10) };
    const QString point = PointAfter(Walk({ Posts(1, 5) }, QString()), QString());
    const std::vector<CPost> posts = Walk(feed, point);
    ASSERT_EQ(Shown(posts), Posts(6, 10));
    EXPECT_EQ(Shown(Walk(feed, posts[2].m_strPoint)), Posts(9, 10));
    EXPECT_EQ(Shown(Walk(feed, posts[0].m_strPoint)), Posts(7, 10));
}

TEST(FeedWalkTest, PointsAreBoundedAndOthersStartAfresh)
{
    QString point = PointAfter(Walk({ Posts(1, 5) }, QString()), QString());
    for (int poll = 1; poll <= 4; ++poll) {
        const std::vector<CPost> posts = Walk({ Posts(1, 5 + poll * 100) }, point);
        ASSERT_EQ(posts.size(), std::size_t(MaxNewPerPoll));
        point = PointAfter(posts, point);
        EXPECT_LE(point.size(), SeenKeysKept * 8);
    }
    // The point still holds the poll before the last one: its newest post is known.
    EXPECT_EQ(Shown(Walk({ Posts(1, 305) }, point)), QStringList());

    // A point of another kind of server (a Mastodon status id) is none: one page is shown.
    EXPECT_EQ(Walk({ Posts(1, 30) }, u"110000000000000001"_qs).size(), std::size_t(FirstPageSize));
}

} // namespace
