// SPDX-License-Identifier: MIT
#include "service/bluesky/FeedReader.h"

#include "QtPrinters.h"
#include "TestData.h"
#include "service/Json.h"

#include <QJsonArray>
#include <QStringList>

#include <gtest/gtest.h>

#include <string>

namespace {

// One post as the reader gives it: key, sender, name, sender id, icon URL and text, joined by '|'.
QString Describe(const CPost &post)
{
    // Missing values leave their place empty instead of moving the others up: a post without an
    // author ends in "no sender||||Who wrote this?", with name, sender id and icon blank between
    // the bars. A '|' inside a value is not escaped, so fixture texts must do without it.
    return QStringList { post.m_strId, post.m_bHasSender ? u"sender"_qs : u"no sender"_qs,
        post.m_strName, post.m_strSenderId, post.m_strIconUrl, post.m_strText }
        .join(u'|');
}

// Keeps the order of the posts, so comparing the result with a list of expected strings checks
// their number and order as well as their contents.
QStringList DescribeAll(const std::vector<CPost> &posts)
{
    QStringList described;
    for (const CPost &post : posts)
        described << Describe(post);
    return described;
}

// Gives an empty object when the file does not parse, and also when its top level is an array,
// since QJsonDocument::object() is empty then. A caller that needs to tell a bad fixture from a
// reader's mistake has to check for that itself, as the Fixtures test does.
QJsonObject Fixture(const char *file)
{
    const std::optional<QJsonDocument> document
        = ParseJson(ReadTestData(u"bluesky/"_qs + QString::fromLatin1(file)).toStdString());
    return document ? document->object() : QJsonObject();
}

// Must stay above Alice and Bob: constants at namespace scope in one file are initialized in the
// order they are written, and both call Avatar.arg().
const QString Avatar = u"https://cdn.bsky.app/img/avatar/plain/%1/bafkreiavatar@jpeg"_qs;
// Covers three of Describe's fields at once (name, sender id, icon URL), so a row puts
// "<key>|sender|" before it and "|<text>" after it.
const QString Alice = u"alice.bsky.social|did:plc:alice111|"_qs + Avatar.arg(u"did:plc:alice111");
const QString Bob = u"bob.example.com|did:plc:bob222|"_qs + Avatar.arg(u"did:plc:bob222");
// The same post is expected three times from the timeline, under three different keys. The post
// itself has the bare URI; a repost adds a space and the repost's own URI, or, where it has none,
// the reposter's did and the time. In both reposts the name reads "author ← reposter" while the
// sender id stays the author's.
const QString OldPost = u"at://did:plc:carol333/app.bsky.feed.post/3kold"_qs;

TEST(ReadBlueskyFeedTest, Fixtures)
{
    const struct
    {
        const char *name;
        const char *file;
        // The three readers share this signature, which lets one loop run them all; a reader with
        // another signature needs a test of its own.
        CFeedPage (*read)(const QJsonObject &);
        // Items that the reader drops have no entry here: the timeline's items without a post or a
        // URI are simply absent, while the one without an author is still expected, as "no
        // sender".
        QStringList posts;
        // Empty where the answer names no further page; the loop in FeedWalkTest.cpp stops asking
        // on an empty cursor.
        QString cursor;
    } cases[] = {
        { "timeline: line breaks, reposts with and without their own URI, a reply to a deleted "
          "post, alt texts, placeholders, a quote, media with a record, a video, items without a "
          "post, a URI or an author",
            "timeline.json", ReadFeedPage,
            { u"at://did:plc:alice111/app.bsky.feed.post/3kplain|sender|"_qs + Alice
                    + u"|Morning!Tea first,then code."_qs,
                OldPost
                    + u" did:plc:bob222 2026-12-16T10:08:30.000Z|sender|"
                      "carol.bsky.social \u2190 bob.example.com|did:plc:carol333||"
                      "An old post, reposted"_qs,
                OldPost
                    + u" at://did:plc:alice111/app.bsky.feed.repost/3krepost|sender|"
                      "carol.bsky.social \u2190 alice.bsky.social|did:plc:carol333||"
                      "An old post, reposted"_qs,
                u"at://did:plc:bob222/app.bsky.feed.post/3kreply|sender|"_qs + Bob
                    + u"|@corvane-demo.bsky.social 行きます"_qs,
                u"at://did:plc:bob222/app.bsky.feed.post/3kalts|sender|"_qs + Bob
                    + u"|Snow on the hills A fox in the snow"_qs,
                u"at://did:plc:alice111/app.bsky.feed.post/3knoalt|sender|"_qs + Alice
                    + u"|[画像] [画像]"_qs,
                u"at://did:plc:alice111/app.bsky.feed.post/3kquote|sender|"_qs + Alice
                    + u"|Worth reading again"_qs,
                u"at://did:plc:bob222/app.bsky.feed.post/3kmedia|sender|"_qs + Bob
                    + u"|A sunset sky"_qs,
                u"at://did:plc:carol333/app.bsky.feed.post/3kvideo|sender|carol.bsky.social|"
                "did:plc:carol333||[動画]"_qs,
                u"at://did:plc:alice111/app.bsky.feed.post/3knoauthor|no sender||||Who wrote this?"_qs,
                OldPost + u"|sender|carol.bsky.social|did:plc:carol333||An old post, reposted"_qs },
            u"MTczNDM0MzYwMDAwMDo6YmFmeXJlaQ"_qs },
        { "getPosts: post views in the answer's order", "posts.json", ReadPostsAnswer,
            { u"at://did:plc:bob222/app.bsky.feed.post/3kreply|sender|"_qs + Bob
                    + u"|@corvane-demo.bsky.social 行きます"_qs,
                u"at://did:plc:bob222/app.bsky.feed.post/3kalts|sender|"_qs + Bob
                    + u"|Snow on the hills A fox in the snow"_qs },
            QString() },
        { "notifications: replies and mentions only, not likes, follows, quotes or reposts",
            "notifications.json", ReadMentionPage,
            { u"at://did:plc:bob222/app.bsky.feed.post/3kreply|sender|"_qs + Bob
                    + u"|@corvane-demo.bsky.social 行きます"_qs,
                u"at://did:plc:carol333/app.bsky.feed.post/3kmention|sender|carol.bsky.social|"
                "did:plc:carol333||Hello @corvane-demo.bsky.social"_qs },
            u"MjAyNi0xMi0xNlQxMDowMjowMS4wMDBa"_qs },
        { "one line: line breaks, NULs and halves of a pair in texts and handles", "one-line.json",
            ReadFeedPage,
            { u"at://did:plc:odd/app.bsky.feed.post/3kodd did:plc:by "
              u"2026-12-16T10:01:00.000Z|sender|"
              "odd.bsky.social \u2190 by.bsky.social|did:plc:odd||"
              "half  of a pair, a whole \U0001F600,next line"_qs },
            QString() },
    };
    for (const auto &c : cases) {
        const QJsonObject answer = Fixture(c.file);
        // Stops the whole test, later rows included, because an unreadable fixture would otherwise
        // look like a reader that found no posts.
        ASSERT_FALSE(answer.isEmpty()) << c.file;
        const CFeedPage page = c.read(answer);
        EXPECT_EQ(DescribeAll(page.m_posts), c.posts) << c.name;
        EXPECT_EQ(page.m_strCursor, c.cursor) << c.name;
        // Items that had to be skipped are no problem in this sense: timeline.json contains some
        // and must still leave this empty.
        EXPECT_EQ(page.m_strProblem, QString()) << c.name;
    }
}

// The page on the Bluesky web app that each post opens in a browser, in the answer's order.
TEST(ReadBlueskyFeedTest, WebAddresses)
{
    // Takes the handle or did as %1 and the record key as %2. Passing both to one arg() call
    // replaces them in a single pass, so the percent signs in a key such as "a%3Fb%23c" are not
    // taken for placeholders.
    const QString page = u"https://bsky.app/profile/%1/post/%2"_qs;
    const auto view = [](const char *uri, const char *handle) {
        return QJsonObject { { "uri", uri },
            { "author", QJsonObject { { "did", "did:plc:x1" }, { "handle", handle } } },
            { "record", QJsonObject { { "text", "t" } } } };
    };
    const struct
    {
        const char *name;
        QJsonObject answer;
        CFeedPage (*read)(const QJsonObject &);
        // An empty string means that the post is read but has no page to open, so the list keeps
        // one entry per post. In the key "a?b#c" the '?' and '#' must come out as %3F and %23;
        // left as they are, a browser would take them for the start of a query and a fragment and
        // open the page of "a".
        QStringList addresses;
    } cases[] = {
        { "timeline: the author's handle, a repost's original post, no author: the URI's did",
            Fixture("timeline.json"), ReadFeedPage,
            { page.arg(u"alice.bsky.social", u"3kplain"), page.arg(u"carol.bsky.social", u"3kold"),
                page.arg(u"carol.bsky.social", u"3kold"), page.arg(u"bob.example.com", u"3kreply"),
                page.arg(u"bob.example.com", u"3kalts"), page.arg(u"alice.bsky.social", u"3knoalt"),
                page.arg(u"alice.bsky.social", u"3kquote"), page.arg(u"bob.example.com", u"3kmedia"),
                page.arg(u"carol.bsky.social", u"3kvideo"),
                page.arg(u"did:plc:alice111", u"3knoauthor"),
                page.arg(u"carol.bsky.social", u"3kold") } },
        { "notifications", Fixture("notifications.json"), ReadMentionPage,
            { page.arg(u"bob.example.com", u"3kreply"),
                page.arg(u"carol.bsky.social", u"3kmention") } },
        { "a handle with line breaks is no handle: the did", Fixture("one-line.json"),
            ReadFeedPage, { page.arg(u"did:plc:odd", u"3kodd") } },
        { "an unverified handle, a record that is no post, no at:// URI, a record key that would "
          "leave its segment",
            QJsonObject { { "posts",
                QJsonArray { view("at://did:plc:x1/app.bsky.feed.post/3ka", "handle.invalid"),
                    view("at://did:plc:x1/app.bsky.feed.like/3kb", "x.example"),
                    view("https://example.com/app.bsky.feed.post/3kc", "x.example"),
                    view("at://did:plc:x1/app.bsky.feed.post/a?b#c", "x.example") } } },
            ReadPostsAnswer,
            { page.arg(u"did:plc:x1", u"3ka"), QString(), QString(),
                page.arg(u"x.example", u"a%3Fb%23c") } },
    };
    for (const auto &c : cases) {
        QStringList addresses;
        // The page returned by read() is a temporary. It lives until the loop ends because m_posts
        // is a data member of it; with a getter returning a reference instead, language versions
        // before C++23 would destroy the page before the first pass.
        for (const CPost &post : c.read(c.answer).m_posts)
            addresses << post.m_strWebUrl;
        EXPECT_EQ(addresses, c.addresses) << c.name;
    }
}

TEST(ReadBlueskyFeedTest, AnswersWithoutItems)
{
    // Each answer that is built here carries all three keys, "feed", "posts" and "notifications",
    // so that it can be given to every reader. An empty array is a valid answer with nothing in
    // it; a value of another type under the key is a problem.
    const struct
    {
        const char *name;
        QJsonObject answer;
        // Only whether a problem is reported is compared, not its wording.
        bool problem;
    } cases[] = {
        { "empty lists",
            QJsonObject { { "feed", QJsonArray() }, { "posts", QJsonArray() },
                { "notifications", QJsonArray() } },
            false },
        { "an error", Fixture("error-expired.json"), true },
        { "lists that are no arrays",
            QJsonObject { { "feed", "x" }, { "posts", 1 }, { "notifications", QJsonObject() } },
            true },
    };
    for (const auto &c : cases) {
        // The braced list compiles only while all three functions have exactly the same type,
        // since the element type is deduced from them.
        for (const auto read : { ReadFeedPage, ReadPostsAnswer, ReadMentionPage }) {
            const CFeedPage page = read(c.answer);
            EXPECT_TRUE(page.m_posts.empty()) << c.name;
            EXPECT_EQ(!page.m_strProblem.isEmpty(), c.problem) << c.name;
        }
    }
}

// Five items more than the cap are offered, each with its position as its URI, so the ids of the
// posts that come back show which end was cut. None has an author, which does not keep a post from
// being read.
TEST(ReadBlueskyFeedTest, AnswerReadNoFurtherThanItsCap)
{
    QJsonArray feed;
    for (std::size_t i = 0; i < MaxItemsPerXrpcAnswer + 5; ++i)
        feed.append(QJsonObject { { "post",
            QJsonObject {
                { "uri", QString::number(i) }, { "record", QJsonObject { { "text", "t" } } } } } });
    const CFeedPage page = ReadFeedPage(QJsonObject { { "feed", feed } });
    // Has to be an ASSERT: front() and back() below are undefined on an empty vector.
    ASSERT_EQ(page.m_posts.size(), MaxItemsPerXrpcAnswer);
    // The newest are kept: the answer's first items.
    EXPECT_EQ(page.m_posts.front().m_strId, u"0"_qs);
    // Positions count from 0, so the last one kept is the cap minus one: with a cap of 100 it
    // would be "99", and 100 to 104 would be left out.
    EXPECT_EQ(page.m_posts.back().m_strId, QString::number(MaxItemsPerXrpcAnswer - 1));
}

TEST(ReadBlueskyListsTest, Answers)
{
    const std::optional<CListItems> lists = ReadListsAnswer(Fixture("lists.json"));
    // This check and the next one stop the test before an empty optional is dereferenced or a
    // missing entry is indexed.
    ASSERT_TRUE(lists.has_value());
    ASSERT_EQ(lists->size(), 2);
    EXPECT_EQ(lists->at(0).m_strId, u"at://did:plc:demo000/app.bsky.graph.list/3klfriends"_qs);
    EXPECT_EQ(lists->at(0).m_strName, u"友達"_qs);
    EXPECT_EQ(lists->at(1).m_strId, u"at://did:plc:demo000/app.bsky.graph.list/3klwork"_qs);
    EXPECT_EQ(lists->at(1).m_strName, u"Work"_qs);

    // An empty array still gives a value, a list with no entries, whereas an error answer gives no
    // value at all. That difference lets a caller tell an account without lists from a request
    // that failed.
    EXPECT_TRUE(ReadListsAnswer(QJsonObject { { "lists", QJsonArray() } }).has_value());
    EXPECT_FALSE(ReadListsAnswer(Fixture("error-expired.json")).has_value());
}

} // namespace
