// SPDX-License-Identifier: MIT
#include "service/mastodon/PostReader.h"

#include "TestData.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <string>

namespace {

// One post as the reader gives it: id, point, sender, name, sender id, icon URL and text,
// joined by '|'.
QString Describe(const CPost &post)
{
    // The flag is spelled out so that a post without a sender differs from one whose sender fields
    // are merely empty. Without a sender the three empty fields leave four bars in a row before
    // the text.
    return QStringList { post.m_strId, post.m_strPoint,
                         post.m_bHasSender ? u"sender"_qs : u"no sender"_qs, post.m_strName,
                         post.m_strSenderId, post.m_strIconUrl, post.m_strText }
        .join(u'|');
}

// Keeps the order of the posts, so comparing two lists checks order and number along with the
// content.
QStringList DescribeAll(const std::vector<CPost> &posts)
{
    QStringList described;
    for (const CPost &post : posts)
        described << Describe(post);
    return described;
}

std::string Fixture(const char *file)
{
    // The readers take a std::string_view of the raw answer, hence UTF-8 bytes here and not a
    // QString.
    return ReadTestData(u"mastodon/"_qs + QString::fromLatin1(file)).toStdString();
}

// The page a browser opens for each post, oldest first: the shown status's url, else its uri;
// nothing but http and https.
TEST(ReadMastodonPostsTest, WebAddresses)
{
    const struct
    {
        const char *name;
        const char *file;
        // Both readers have this signature, so one loop serves timelines and notifications alike.
        CPostPage (*read)(std::string_view);
        // One entry per post. A null string marks a post without a page, which keeps the later
        // addresses at their posts' positions.
        QStringList addresses;
    } cases[] = {
        { "url; a script url and a tag uri give none; uri without url; the boosted status's url, "
          "not the boost's",
          "home.json", ReadStatusPage,
          { u"https://other.example/@alice/110000000000000001"_qs, QString(),
            u"https://far.example/users/dave/statuses/3"_qs,
            u"https://social.example/@carol/110000000000000004"_qs,
            u"https://other.example/@alice/1"_qs } },
        { "a mention's status, not its notification", "notifications.json", ReadMentionPage,
          { QString(), u"https://social.example/@bob/110000000000000020"_qs } },
        { "statuses that name no page", "odd-statuses.json", ReadStatusPage,
          { QString(), QString() } },
    };
    for (const auto &c : cases) {
        QStringList addresses;
        // The range is a data member of the returned page, which keeps that temporary page alive
        // until the loop ends.
        for (const CPost &post : c.read(Fixture(c.file)).m_posts)
            addresses << post.m_strWebUrl;
        EXPECT_EQ(addresses, c.addresses) << c.name;
    }
}

// Id and point are the same for a status but not for a mention: there the id is the status's and
// the point the notification's, as in 110000000000000009 and 3001. A boost keeps its own id and
// point, while sender id, icon and text are those of the boosted post, and the name shows both
// accounts.
TEST(ReadMastodonPostsTest, Fixtures)
{
    const struct
    {
        const char *name;
        const char *file;
        CPostPage (*read)(std::string_view);
        // Oldest first, in the form that Describe gives. Entries the reader passes over have no
        // row here, so a skipped or added one shifts the list.
        QStringList posts;
    } cases[] = {
        { "home: link spans, mention, emoji, br; media only; content warning; a boost",
          "home.json", ReadStatusPage,
          { u"110000000000000001|110000000000000001|sender|alice@other.example|42|"
            "https://files.social.example/accounts/avatars/42/static/alice.png|"
            "@bob read example.com/very/lo\u2026 :blobcat:Tea & cakeSecond"_qs,
            u"110000000000000002|110000000000000002|sender|erin|10|"
            "https://files.social.example/accounts/avatars/10/erin.png|"
            "[動画] [音声] [添付ファイル]"_qs,
            u"110000000000000003|110000000000000003|sender|dave@far.example|9|"
            "https://files.social.example/cache/accounts/avatars/9/dave.webp|A cat on a mat"_qs,
            u"110000000000000004|110000000000000004|sender|carol|8|"
            "https://files.social.example/accounts/avatars/8/carol.png|"
            "閲覧注意: spoilers for the finale"_qs,
            u"110000000000000005|110000000000000005|sender|alice@other.example \u2190 bob|42|"
            "https://files.social.example/accounts/avatars/42/static/alice.png|Boosted words"_qs } },
        { "mentions: each mention's status at its notification's id, other kinds passed over",
          "notifications.json", ReadMentionPage,
          { u"110000000000000009|3001|sender|carol|8|"
            "https://files.social.example/accounts/avatars/8/carol.png|@demo <3"_qs,
            u"110000000000000020|3004|sender|bob|7|"
            "https://files.social.example/accounts/avatars/7/original/bob.png|@demo lunch?"_qs } },
        { "odd statuses: no account, no id, no object, numeric ids, avatar without a static one",
          "odd-statuses.json", ReadStatusPage,
          { u"17|17|sender|num|5|https://x.example/a.png|numeric id, no avatar_static"_qs,
            u"01HZB4T0YJ9Z8K3N0Q2R5V7W9X|01HZB4T0YJ9Z8K3N0Q2R5V7W9X|no sender||||"
            "GoToSocial id, no account"_qs } },
    };
    for (const auto &c : cases) {
        const std::string body = Fixture(c.file);
        // Keeps a missing file from showing up as a puzzling difference between lists of posts.
        ASSERT_FALSE(body.empty()) << c.file;
        const CPostPage page = c.read(body);
        EXPECT_EQ(DescribeAll(page.m_posts), c.posts) << c.name;
        // Passing over single entries is no problem to report: the odd statuses leave two usable
        // posts and an empty message.
        EXPECT_EQ(page.m_strProblem, QString()) << c.name;
    }
}

// An empty page has two meanings that only the message tells apart: without one the server had
// nothing to give, with one the answer could not be used. An array that breaks off gives no posts
// at all, not those before the break.
TEST(ReadMastodonPostsTest, AnswersWithoutPosts)
{
    const struct
    {
        const char *name;
        std::string body;
        QString problem;
    } cases[] = {
        { "empty array", "[]", QString() },
        { "no JSON", "<html>502 Bad Gateway</html>", u"no posts: the answer is no JSON"_qs },
        { "cut short", "[{\"id\": \"1\", \"content\": \"<p>a", u"no posts: the answer is no JSON"_qs },
        { "error object", Fixture("error-token.json"),
          u"no posts, error: The access token is invalid"_qs },
        { "object without error", "{\"id\": \"1\"}", u"no posts: the answer is no array"_qs },
    };
    for (const auto &c : cases) {
        // The fault is found before the kind of entry matters, so both readers have to give the
        // same message for the same body.
        for (const auto read : { ReadStatusPage, ReadMentionPage }) {
            const CPostPage page = read(c.body);
            EXPECT_TRUE(page.m_posts.empty()) << c.name;
            EXPECT_EQ(page.m_strProblem, c.problem) << c.name;
        }
    }
}

TEST(ReadMastodonPostsTest, AnswerReadNoFurtherThanItsCap)
{
    // The ids count down from 1000 because a server answers newest first. The body has five
    // entries more than the cap, and these oldest ones have to be left out.
    std::string body = "[";
    // The parentheses on the right make a std::string first, to which the separator, a plain
    // character pointer, can then be added.
    for (std::size_t i = 0; i < MaxPostsPerJsonAnswer + 5; ++i)
        body += (i == 0 ? "" : ",") + ("{\"id\":\"" + std::to_string(1000 - i) + "\"}");
    body += "]";
    const CPostPage page = ReadStatusPage(body);
    ASSERT_EQ(page.m_posts.size(), MaxPostsPerJsonAnswer);
    // The newest are kept: the answer's first entries.
    EXPECT_EQ(page.m_posts.back().m_strId, u"1000"_qs);
    // The page runs oldest first, so the last entry kept from the answer stands in front. With a
    // cap of 40, for instance, ids 1000 down to 961 would be kept and 961 would be the first.
    EXPECT_EQ(page.m_posts.front().m_strId, QString::number(1000 - MaxPostsPerJsonAnswer + 1));
}

TEST(ReadMastodonListsTest, Answers)
{
    const std::optional<CListItems> lists = ReadListPage(Fixture("lists.json"));
    // Reading an empty optional is undefined, so the test has to stop here and not just note the
    // failure. The size check does the same for the two positions read below.
    ASSERT_TRUE(lists.has_value());
    ASSERT_EQ(lists->size(), 2);
    EXPECT_EQ(lists->at(0).m_strId, u"12"_qs);
    EXPECT_EQ(lists->at(0).m_strName, u"Friends"_qs);
    EXPECT_EQ(lists->at(1).m_strId, u"13"_qs);
    EXPECT_EQ(lists->at(1).m_strName, u"仕事"_qs);

    // An empty array is a good answer from an account without lists and gives an empty list. An
    // error object or text that is no JSON gives no value, so a caller can tell the two apart.
    EXPECT_TRUE(ReadListPage("[]").has_value());
    EXPECT_FALSE(ReadListPage(Fixture("error-token.json")).has_value());
    EXPECT_FALSE(ReadListPage("not json").has_value());
}

// Each row agrees with one order: a shorter id is older, and ids of equal length compare as text.
// Text alone would put 1000 before 999, and the rows with letters cannot be compared as decimal
// numbers.
TEST(ComparePostIdsTest, Table)
{
    const struct
    {
        const char *name;
        QString older;
        QString newer;
    } cases[] = {
        { "Mastodon digits of one length", u"109999999999999999"_qs, u"110000000000000000"_qs },
        { "digits, a longer id is newer", u"999"_qs, u"1000"_qs },
        { "small digits", u"9"_qs, u"10"_qs },
        { "Akkoma flake ids", u"AbCdEf0123456789zy"_qs, u"AbCdEf0123456789zz"_qs },
        { "GoToSocial ULIDs", u"01HZB4T0YJ9Z8K3N0Q2R5V7W9X"_qs, u"01HZB4T0YJ9Z8K3N0Q2R5V7W9Y"_qs },
        { "snac: time, then 32 hex digits",
          u"1700000000ffffffffffffffffffffffffffffffff"_qs,
          u"170000000100000000000000000000000000000000"_qs },
        { "snac: same second, hex decides", u"1700000000000000000000000000000000000000000a"_qs,
          u"1700000000000000000000000000000000000000000b"_qs },
    };
    for (const auto &c : cases) {
        EXPECT_LT(ComparePostIds(c.older, c.newer), 0) << c.name;
        // Both directions are checked, because a comparison that is not symmetric would break any
        // sort that uses it. An id equal to itself is what lets a post already shown be
        // recognised.
        EXPECT_GT(ComparePostIds(c.newer, c.older), 0) << c.name;
        EXPECT_EQ(ComparePostIds(c.newer, c.newer), 0) << c.name;
    }
}

// Gives id and point one value, as a status from a timeline has, and leaves the other fields at
// their defaults.
CPost PostAt(const char *point)
{
    CPost post;
    post.m_strId = QString::fromLatin1(point);
    post.m_strPoint = post.m_strId;
    return post;
}

// The result has to hold only what is newer than the point, sorted and without repeats, even if
// the server ignores the point it was asked for.
TEST(NewerPostsTest, EachPostOnceWhateverTheServerAnswers)
{
    const struct
    {
        const char *name;
        std::vector<const char *> answer;
        // The newest point already shown; empty before the first poll, when nothing is dropped.
        // With 7 as the point, the answer 7, 8, 8, 7, 9 loses both sevens as not newer and one
        // eight as a repeat, which leaves 8 and 9.
        const char *point;
        QStringList kept;
    } cases[] = {
        { "first poll keeps all, oldest first", { "3", "4", "5" }, "", { "3", "4", "5" } },
        { "since_id ignored: the shown ones dropped", { "3", "4", "5", "6" }, "4", { "5", "6" } },
        { "everything answered for an unknown id", { "1", "2", "3" }, "3", {} },
        { "out of order", { "12", "9", "10" }, "", { "9", "10", "12" } },
        { "duplicates within an answer", { "7", "8", "8", "7", "9" }, "7", { "8", "9" } },
        { "longer id is newer", { "99", "100" }, "99", { "100" } },
    };
    for (const auto &c : cases) {
        // Built anew for each row, since the call below moves it away.
        std::vector<CPost> answer;
        for (const char *point : c.answer)
            answer.push_back(PostAt(point));
        QStringList kept;
        for (const CPost &post : NewerPosts(std::move(answer), QString::fromLatin1(c.point)))
            kept << post.m_strPoint;
        EXPECT_EQ(kept, c.kept) << c.name;
    }
}

} // namespace
