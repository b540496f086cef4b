// SPDX-License-Identifier: MIT
#include "service/twitter/StatusReader.h"

#include "TestData.h"

#include <gtest/gtest.h>

namespace {

// One status as the reader gives it: id, name, user id, icon URL and text, joined by '|'.
QString Describe(const CStatus &status)
{
    // The flag is spelled out so that a status without a user differs from one whose user has
    // empty fields. Without it "303|no user||||newest, no user" would show just empty places
    // between the bars.
    return QStringList { status.m_strId, status.m_bHasUser ? u"user"_qs : u"no user"_qs,
                         status.m_strName, status.m_strUserId, status.m_strIconUrl,
                         status.m_strText }
        .join(u'|');
}

// The page a status names for itself: kept only as an http or https address.
TEST(ReadStatusesTest, WebAddresses)
{
    const struct
    {
        const char *name;
        const char *file;
        // One entry for each status, in the order ReadStatuses gives them. QString() stands for a
        // status without an address; Qt's == treats null and empty strings as equal, so either
        // passes.
        QStringList addresses;
    } cases[] = {
        { "a remote notice's external_url; a local one names none", "statuses-list-wrapped.xml",
          { QString(), u"https://remote.example/notice/4410"_qs } },
        { "spaces around it trimmed; a script address dropped", "statuses-odd-elements.xml",
          { u"http://example.social/notice/301"_qs, QString() } },
        { "the original service's statuses name none", "statuses-retweet.xml",
          { QString(), QString() } },
    };
    for (const auto &c : cases) {
        const QString document = ReadTestData(u"xml/"_qs + QLatin1String(c.file));
        ASSERT_FALSE(document.isEmpty()) << c.file;
        QStringList read;
        // The loop runs over a member of the temporary page. Binding to that member keeps the
        // whole page alive until the loop ends.
        for (const CStatus &status : ReadStatuses(document).m_statuses)
            read.append(status.m_strWebUrl);
        EXPECT_EQ(read, c.addresses) << c.name;
    }
}

TEST(ReadStatusesTest, Fixtures)
{
    const struct
    {
        const char *name;
        const char *file;
        // Oldest first, while the document has the newest on top: truncated_timeline.xml read
        // directly through CXmlParser gives 103, 102, 101. That parser also returns "third &amp;
        // newest" where the reader gives "third & newest", so the reader both turns the order
        // round and decodes the text once more.
        QStringList statuses;
    } cases[] = {
        { "the retweeted status's user and text are not the status's own", "statuses-retweet.xml",
          { u"22733012345|user|kenji_s|1405452|"
            "http://a0.example.com/profile_images/1405452/kenji_normal.png|"
            "Morning run done.Coffee next"_qs,
            QString::fromUtf16(u"22733012399|user|maral|1401881|"
                  "http://a0.example.com/profile_images/1401881/mara_normal.jpg|"
                  "RT @kenji_s: <3 雨 & 傘 \u3042") } },
        { "root found in any case; other names, other cases, statuses without id and missing "
          "parts skipped",
          "statuses-odd-elements.xml",
          { u"301|user|carol|7||oldest"_qs, u"303|no user||||newest, no user"_qs } },
        { "a document cut inside a status yields what was read; an unclosed text reads empty",
          "truncated_timeline.xml",
          { u"101|no user||||"_qs, u"102|user|bob|8||second"_qs,
            u"103|user|carol|7||third & newest"_qs } },
        { "a list timeline wrapped in statuses_list with its cursors, undeclared prefixes",
          "statuses-list-wrapped.xml",
          { u"1187|user|bob|8|https://example.social/avatar/8-48-20240301090000.png|"
            "first  line second line"_qs,
            u"1202|user|carol|7|https://example.social/avatar/7-48-20240305101240.png|"
            "Tea & cake <3"_qs } },
        { "the service's error document holds no statuses", "error.xml", {} },
    };
    for (const auto &c : cases) {
        const QString document = ReadTestData(u"xml/"_qs + QLatin1String(c.file));
        // Without this check an empty document would pass the error.xml row, which expects no
        // statuses. ASSERT leaves the test at once, so the rows after a failing one do not run.
        ASSERT_FALSE(document.isEmpty()) << c.file;
        const CStatusPage page = ReadStatuses(document);
        QStringList read;
        for (const CStatus &status : page.m_statuses)
            read.append(Describe(status));
        EXPECT_EQ(read, c.statuses) << c.name;
    }
}

TEST(ReadStatusesTest, BodiesWithoutStatuses)
{
    // No text, an empty root, a page with another root, and text that is not markup at all:
    // ReadStatuses has no error result here, it has to answer each with an empty page.
    for (const QString &body : { QString(), u"<statuses type=\"array\"></statuses>"_qs,
                                 u"<html><body>Over capacity</body></html>"_qs,
                                 QString::fromUtf8("\xEF\xBF\xBD<<>&\x01 garbage") }) {
        const CStatusPage page = ReadStatuses(body);
        EXPECT_TRUE(page.m_statuses.empty()) << body.toStdString();
    }
}

// More statuses than an answer can hold: only the newest are read. Statuses without an id, however
// many, are none.
TEST(ReadStatusesTest, AtMostTheNewestStatusesAnAnswerCanHold)
{
    // Fifty more than the limit, so that exactly the ids 1 to 50 have to be left out.
    const int count = static_cast<int>(MaxStatusesPerAnswer) + 50;
    // A thousand statuses without an id come first and one more follows each real status. If they
    // counted towards the limit, they would push real statuses out of the page.
    QString document = u"<statuses>"_qs + u"<status/>"_qs.repeated(1000);
    // Ids fall from count to 1, which puts the newest on top. A single arg call fills both %1
    // places, so the status with id 51 has the text "t51" and the two can be checked against each
    // other.
    for (int id = count; id >= 1; --id)
        document += u"<status><id>%1</id><text>t%1</text></status><status/>"_qs.arg(id);
    document += u"</statuses>"_qs;

    const CStatusPage page = ReadStatuses(document);
    // ASSERT, because front() and back() below must not be called on an empty list.
    ASSERT_EQ(page.m_statuses.size(), MaxStatusesPerAnswer);
    // With count at the limit plus 50 this is 51, the oldest id that still fits.
    EXPECT_EQ(page.m_statuses.front().m_strId, QString::number(count - MaxStatusesPerAnswer + 1));
    EXPECT_EQ(page.m_statuses.back().m_strId, QString::number(count));
    EXPECT_EQ(page.m_statuses.back().m_strText, u"t%1"_qs.arg(count));
}

} // namespace

namespace {

// The ids are ordered as decimal numbers of unlimited length, so neither a 64-bit conversion nor a
// plain string comparison meets the rows. "10" is newer than "9" by its digit count, "0010" counts
// as two digits, and ids of equal length are settled by their digits. If either side is not a
// plain number, the answer is true, so that a status is taken rather than lost.
TEST(IsNewerIdTest, Table)
{
    const struct
    {
        const char *name;
        QString id;
        QString sinceId;
        // Equal ids give false: the status that since_id names has been seen already.
        bool newer;
    } cases[] = {
        { "no since_id yet", u"5"_qs, QString(), true },
        { "greater", u"1202"_qs, u"1187"_qs, true },
        { "equal", u"1202"_qs, u"1202"_qs, false },
        { "smaller", u"1187"_qs, u"1202"_qs, false },
        { "more digits is newer though lexically smaller", u"10"_qs, u"9"_qs, true },
        { "fewer digits is older though lexically greater", u"9"_qs, u"10"_qs, false },
        { "leading zeros do not count", u"0010"_qs, u"9"_qs, true },
        { "leading zeros on both, equal", u"007"_qs, u"7"_qs, false },
        { "beyond 64 bits", u"123456789012345678901234567891"_qs,
          u"123456789012345678901234567890"_qs, true },
        { "beyond 64 bits, older", u"99999999999999999999"_qs, u"100000000000000000000"_qs,
          false },
        { "an id that is not a number is queued as before", u"abc"_qs, u"5"_qs, true },
        { "an empty id is queued as before", QString(), u"5"_qs, true },
        { "a since_id that is not a number queues everything", u"1"_qs, u"x9"_qs, true },
        { "a sign is not a number", u"-1"_qs, u"5"_qs, true },
    };
    for (const auto &c : cases)
        EXPECT_EQ(IsNewerId(c.id, c.sinceId), c.newer) << c.name;
}

} // namespace
