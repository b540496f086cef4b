/*
 * Checks how tweet text is decoded and how statuses are read from a timeline document.
 * DecodeTweetText is first called directly, then on text that has passed through CXmlParser, which
 * has already removed one level of escapes. The remaining tests give whole documents to
 * ReadStatuses, flatten each status to one string with Describe and compare the list together with
 * the page's m_strNewSinceId. Malformed or unrelated input is expected to give less output or
 * none.
 */
#include "twitter/StatusReader.h"
#include "twitter/XmlParser.h"

#include "TestData.h"

#include <gtest/gtest.h>

namespace {

struct DecodeCase
{
    const char *name;
    QString input;
    QString expected;
};

// Reads up to the first zero unit, so the literal must not contain one; the "literal zero" case
// calls fromUtf16 with a length instead. A character above 0xFFFF becomes two units in the result.
QString Utf16(const char16_t *text)
{
    return QString::fromUtf16(text);
}

TEST(DecodeTweetTextTest, Table)
{
    // The cases also fix the order of the steps. Numeric references come before the named escapes,
    // so "&amp;#65;" stops at "&#65;", and &lt; comes before &amp;, so "&amp;lt;" stops at "&lt;".
    // Among the dropped numbers, 55357 is 0xD83D, half of a surrogate pair, and 1114112 is
    // 0x110000, one past the last code point.
    const DecodeCase cases[] = {
        { "decimal reference", u"&#12354;"_qs, Utf16(u"\u3042") },
        { "reference inside text", u"a&#65;b"_qs, u"aAb"_qs },
        { "hexadecimal reference", u"&#x3042;&#X41;"_qs, Utf16(u"\u3042A") },
        { "emoji above 0xFFFF, decimal", u"&#128512;!"_qs, Utf16(u"\U0001F600!") },
        { "emoji above 0xFFFF, hexadecimal", u"&#x1f600;"_qs, Utf16(u"\U0001F600") },
        { "reference to 0 is dropped, the text goes on", u"a&#0;b"_qs, u"ab"_qs },
        { "reference without digits reads as 0", u"a&#;b&#x;c"_qs, u"abc"_qs },
        { "surrogate half is dropped", u"a&#55357;b"_qs, u"ab"_qs },
        { "beyond Unicode is dropped", u"a&#1114112;b&#99999999999999;c"_qs, u"abc"_qs },
        { "negative is dropped", u"a&#-65;b"_qs, u"ab"_qs },
        { "leading space and sign as in wcstol", u"&# +65;"_qs, u"A"_qs },
        { "characters after the digits are skipped", u"&#65xyz;B"_qs, u"AB"_qs },
        { "reference without ';' runs to the end", u"x&#66"_qs, u"xB"_qs },
        { "ampersand without '#'", u"a & b &c"_qs, u"a & b &c"_qs },
        { "line breaks removed, words joined", u"one\r\ntwo\nthree\r"_qs, u"onetwothree"_qs },
        { "markup escapes decoded", u"&lt;b&gt; &quot;q&quot;"_qs, u"<b> \"q\""_qs },
        { "&amp; decoded once here", u"&amp;amp;"_qs, u"&amp;"_qs },
        { "&lt; replaced before &amp;", u"&amp;lt;"_qs, u"&lt;"_qs },
        { "reference made of escapes is not read", u"&amp;#65;"_qs, u"&#65;"_qs },
        { "literal zero ends the text", QString::fromUtf16(u"ab\0cd", 5), u"ab"_qs },
        { "empty", QString(), QString() },
    };
    for (const DecodeCase &c : cases)
        EXPECT_EQ(DecodeTweetText(c.input), c.expected) << c.name;
}

// The reader decodes the document's escapes once and DecodeTweetText once more.
TEST(DecodeTweetTextTest, DocumentEscapesAreDecodedTwice)
{
    // The parser turns "&amp;#12354;" into "&#12354;", which DecodeTweetText then reads as a
    // character. Called directly, it would stop after the first of these two steps.
    const DecodeCase cases[] = {
        { "&amp;amp; ends as &", u"&amp;amp;"_qs, u"&"_qs },
        { "&amp;lt; ends as <", u"&amp;lt;3"_qs, u"<3"_qs },
        { "escaped numeric reference", u"&amp;#12354;"_qs, Utf16(u"\u3042") },
    };
    for (const DecodeCase &c : cases) {
        CXmlParser document;
        ASSERT_TRUE(document.Load(u"<status><text>"_qs + c.input + u"</text></status>"_qs));
        // The loaded object stands above the root element, so even the root is looked up as a
        // child.
        const CXmlParser *status = document.FindChild(u"status"_qs);
        ASSERT_NE(status, nullptr);
        EXPECT_EQ(DecodeTweetText(status->GetChildText(u"text"_qs)), c.expected) << c.name;
    }
}

} // namespace

namespace {

// One status as the reader gives it: id, name, user id, icon URL and text, joined by '|'.
QString Describe(const CStatus &status)
{
    // Empty parts keep their separators, so a missing field shows in its own place: "101|no
    // user||||" has neither name, user id, icon URL nor text.
    return QStringList { status.m_strId, status.m_bHasUser ? u"user"_qs : u"no user"_qs,
                         status.m_strName, status.m_strUserId, status.m_strIconUrl,
                         status.m_strText }
        .join(u'|');
}

TEST(ReadStatusesTest, Fixtures)
{
    // The statuses are listed oldest first, and where there are any, newSinceId is the id of the
    // last one. A status without an id stays in the list, as the second case shows between 301 and
    // 303.
    const struct
    {
        const char *name;
        const char *file;
        QStringList statuses;
        QString newSinceId;
    } cases[] = {
        { "the retweeted status's user and text are not the status's own", "statuses-retweet.xml",
          { u"22733012345|user|kenji_s|1405452|"
            "http://a0.example.com/profile_images/1405452/kenji_normal.png|"
            "Morning run done.Coffee next"_qs,
            Utf16(u"22733012399|user|maral|1401881|"
                  "http://a0.example.com/profile_images/1401881/mara_normal.jpg|"
                  "RT @kenji_s: <3 雨 & 傘 \u3042") },
          u"22733012399"_qs },
        { "root found in any case; other names, other cases and missing parts skipped",
          "statuses-odd-elements.xml",
          { u"301|user|carol|7||oldest"_qs, u"|user|bob|8||no id"_qs,
            u"303|no user||||newest, no user"_qs },
          u"303"_qs },
        { "a document cut inside a status yields what was read; an unclosed text reads empty",
          "truncated_timeline.xml",
          { u"101|no user||||"_qs, u"102|user|bob|8||second"_qs,
            u"103|user|carol|7||third & newest"_qs },
          u"103"_qs },
        { "the service's error document holds no statuses", "error.xml", {}, QString() },
    };
    for (const auto &c : cases) {
        const QString document = ReadTestData(u"xml/"_qs + QLatin1String(c.file));
        // An unread fixture would look like a document without statuses, which is just what the
        // error.xml case expects.
        ASSERT_FALSE(document.isEmpty()) << c.file;
        const CStatusPage page = ReadStatuses(document);
        QStringList read;
        for (const CStatus &status : page.m_statuses)
            read.append(Describe(status));
        // Comparing whole lists also checks the number and order of the statuses.
        EXPECT_EQ(read, c.statuses) << c.name;
        EXPECT_EQ(page.m_strNewSinceId, c.newSinceId) << c.name;
    }
}

TEST(ReadStatusesTest, BodiesWithoutStatuses)
{
    // Covers a null string, a valid but empty list, a page of HTML and broken markup. The bytes EF
    // BF BD are U+FFFD, the character that decoders put in place of invalid input.
    for (const QString &body : { QString(), u"<statuses type=\"array\"></statuses>"_qs,
                                 u"<html><body>Over capacity</body></html>"_qs,
                                 QString::fromUtf8("\xEF\xBF\xBD<<>&\x01 garbage") }) {
        const CStatusPage page = ReadStatuses(body);
        EXPECT_TRUE(page.m_statuses.empty()) << body.toStdString();
        EXPECT_TRUE(page.m_strNewSinceId.isEmpty()) << body.toStdString();
    }
}

} // namespace
