// SPDX-License-Identifier: MIT
#include "service/RecentPosts.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// Covers the bounded store of recent posts: the order and number it keeps, the serials it gives
// out, the fields it copies from a post and the list names it remembers. The tests build their own
// CRecentPosts, so serials start afresh in each. Posts are told apart by their text, which also
// ends their address.
CPost Post(const QString &text)
{
    CPost post;
    post.m_strName = u"hanako"_qs;
    post.m_strText = text;
    post.m_strWebUrl = u"https://social.example/@hanako/"_qs + text;
    return post;
}

QStringList Texts(const CRecentPosts &recent)
{
    QStringList texts;
    for (const CRecentPost &post : recent.GetPosts())
        texts << post.m_strText;
    return texts;
}

// The serial counts posts added, not posts held. With capacity 3 and five added, 5, 4 and 3 remain
// and the newest serial is 5; with nothing added it is 0.
TEST(RecentPostsTest, NewestFirstAndBounded)
{
    const struct
    {
        const char *name;
        // Zero is treated as room for one post: after two adds, "2" is held and "1" is gone.
        std::size_t capacity;
        int added;
        QStringList kept;
    } cases[] = {
        { "nothing added", 3, 0, {} },
        { "fewer than it holds", 3, 2, { u"2"_qs, u"1"_qs } },
        { "as many as it holds", 3, 3, { u"3"_qs, u"2"_qs, u"1"_qs } },
        { "more: the oldest go", 3, 5, { u"5"_qs, u"4"_qs, u"3"_qs } },
        { "a capacity of 0 still keeps the newest", 0, 2, { u"2"_qs } },
    };
    for (const auto &c : cases) {
        CRecentPosts recent(c.capacity);
        for (int i = 1; i <= c.added; ++i)
            recent.Add(Post(QString::number(i)), { CTimeline::Kind::Home, {} }, QDateTime());
        EXPECT_EQ(Texts(recent), c.kept) << c.name;
        EXPECT_EQ(recent.GetNewestSerial(), std::uint64_t(c.added)) << c.name;
    }
}

// Uses the default capacity. The oldest post, "1", must still be last after 200 adds, so lowering
// the default below 200 fails here.
TEST(RecentPostsTest, TheProgramKeepsAtLeast200)
{
    CRecentPosts recent;
    for (int i = 1; i <= 200; ++i)
        recent.Add(Post(QString::number(i)), { CTimeline::Kind::Home, {} }, QDateTime());
    const std::vector<CRecentPost> posts = recent.GetPosts();
    ASSERT_EQ(posts.size(), 200u);
    EXPECT_EQ(posts.back().m_strText, u"1"_qs);
}

TEST(RecentPostsTest, KeepsWhatTheListShows)
{
    CRecentPosts recent;
    const QDateTime time(QDate(2026, 12, 17), QTime(9, 30, 5));
    recent.Add(Post(u"tea"_qs), { CTimeline::Kind::List, u"42"_qs }, time);
    const std::vector<CRecentPost> posts = recent.GetPosts();
    // An assertion that ends the test, since the lines below index the first element.
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].m_nSerial, 1u);
    EXPECT_EQ(posts[0].m_time, time);
    EXPECT_EQ(posts[0].m_timeline.m_nKind, CTimeline::Kind::List);
    EXPECT_EQ(posts[0].m_timeline.m_strListId, u"42"_qs);
    EXPECT_EQ(posts[0].m_strName, u"hanako"_qs);
    EXPECT_EQ(posts[0].m_strText, u"tea"_qs);
    EXPECT_EQ(posts[0].m_strWebUrl, u"https://social.example/@hanako/tea"_qs);
}

// An unknown id is returned as its own name, so a caller has something to show before the names
// are fetched.
TEST(RecentPostsTest, ListNamesByIdUntilKnown)
{
    CRecentPosts recent;
    EXPECT_EQ(recent.GetListName(u"42"_qs), u"42"_qs);
    // Each pair is name first, then id. Later calls merge by id: 42 is renamed while 43, absent
    // from the second call, keeps "Work".
    recent.SetListNames({ { u"Friends"_qs, u"42"_qs }, { u"Work"_qs, u"43"_qs } });
    // A later fetch renames a list and leaves the others as they were.
    recent.SetListNames({ { u"Close friends"_qs, u"42"_qs } });
    EXPECT_EQ(recent.GetListName(u"42"_qs), u"Close friends"_qs);
    EXPECT_EQ(recent.GetListName(u"43"_qs), u"Work"_qs);
    EXPECT_EQ(recent.GetListName(u"44"_qs), u"44"_qs);
}

} // namespace
