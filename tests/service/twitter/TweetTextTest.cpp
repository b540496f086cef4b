// SPDX-License-Identifier: MIT
#include "service/twitter/TweetText.h"
#include "service/twitter/XmlParser.h"

#include <gtest/gtest.h>

namespace {

// Shared by both tests below. In the first, input goes straight to DecodeTweetText; in the second
// it is placed inside a document and CXmlParser decodes it before DecodeTweetText does.
struct DecodeCase
{
    const char *name;
    QString input;
    QString expected;
};

// Reads up to the terminating zero, so it cannot build text that contains one; the "literal zero"
// row passes the length 5 itself. A character such as U+1F600 becomes two UTF-16 units.
QString Utf16(const char16_t *text)
{
    return QString::fromUtf16(text);
}

TEST(DecodeTweetTextTest, Table)
{
    // Several rows fix the order of the steps. Numeric references are read before markup escapes:
    // "&amp;#65;" holds no "&#" at that point and ends as "&#65;", not "A". "&lt;" is replaced
    // before "&amp;", so "&amp;lt;" ends as "&lt;", not "<".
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
    // Traced for the first row: the parser turns "&amp;amp;" into "&amp;", and DecodeTweetText
    // turns that into "&". In the last row the parser's pass uncovers "&#12354;", which the second
    // pass can then read as a reference.
    const DecodeCase cases[] = {
        { "&amp;amp; ends as &", u"&amp;amp;"_qs, u"&"_qs },
        { "&amp;lt; ends as <", u"&amp;lt;3"_qs, u"<3"_qs },
        { "escaped numeric reference", u"&amp;#12354;"_qs, Utf16(u"\u3042") },
    };
    for (const DecodeCase &c : cases) {
        CXmlParser document;
        // The input is inserted as it stands, so a row must hold well-formed content: a bare '<'
        // in it would start an element.
        ASSERT_TRUE(document.Load(u"<status><text>"_qs + c.input + u"</text></status>"_qs));
        const CXmlParser *status = document.FindChild(u"status"_qs);
        ASSERT_NE(status, nullptr);
        EXPECT_EQ(DecodeTweetText(status->GetChildText(u"text"_qs)), c.expected) << c.name;
    }
}

} // namespace
