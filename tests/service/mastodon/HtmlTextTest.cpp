// SPDX-License-Identifier: MIT
#include "service/mastodon/HtmlText.h"

#include <gtest/gtest.h>

namespace {

// Checks HtmlToText, which turns the HTML of a Mastodon post into plain text. Both tests run
// tables of this type through the same call and compare the whole result exactly, so a stray blank
// or line break counts as a failure. The first table is about elements: breaks, links, hidden
// spans and badly nested tags. The second is about characters: references, loose '<' and '&'
// signs, and scripts outside ASCII.
struct HtmlCase
{
    const char *name;
    QString html;
    QString expected;
};

// Reads up to the terminating null. The expected texts can thus spell characters as escapes, and
// one beyond U+FFFF, such as U+1F600, arrives as the two surrogates that QString stores.
QString Utf16(const char16_t *text)
{
    return QString::fromUtf16(text);
}

// A line break belongs between paragraphs, so one paragraph gives no break at either end, and
// blanks in the source between two paragraphs add nothing. Inside a paragraph a newline or tab in
// the source counts as a space.
TEST(HtmlToTextTest, Markup)
{
    const HtmlCase cases[] = {
        { "paragraph", u"<p>Hello world</p>"_qs, u"Hello world"_qs },
        { "paragraph boundary is a line break", u"<p>one</p><p>two</p>"_qs, u"one\ntwo"_qs },
        { "white space between paragraphs is no text", u"<p>one</p>\n  <p>two</p>"_qs,
          u"one\ntwo"_qs },
        { "br", u"<p>one<br>two<br/>three<br />four</p>"_qs, u"one\ntwo\nthree\nfour"_qs },
        { "br inside a link", u"<p><a href=\"https://a.example/\">one<br>two</a></p>"_qs,
          u"one\ntwo"_qs },
        { "line break in the source is a space", u"<p>one\ntwo\tthree</p>"_qs,
          u"one two three"_qs },
        { "tags dropped, text kept", u"<p><strong>bold</strong> and <em>it</em></p>"_qs,
          u"bold and it"_qs },
        { "mention", u"<p><span class=\"h-card\"><a href=\"https://b.example/@bob\" "
                     "class=\"u-url mention\">@<span>bob</span></a></span> hi</p>"_qs,
          u"@bob hi"_qs },
        { "hashtag", u"<a href=\"https://a.example/tags/x\" class=\"mention hashtag\" "
                     "rel=\"tag\">#<span>x</span></a>"_qs,
          u"#x"_qs },
        { "link shortened",
          u"<p>see <a href=\"https://example.com/very/long\"><span class=\"invisible\">https://"
          "</span><span class=\"ellipsis\">example.com/ve</span><span class=\"invisible\">ry/long"
          "</span></a> now</p>"_qs,
          Utf16(u"see example.com/ve\u2026 now") },
        { "link short enough", u"<a href=\"https://x.example/\"><span class=\"invisible\">https://"
                               "</span><span class=\"\">x.example/</span><span class=\"invisible\">"
                               "</span></a>"_qs,
          u"x.example/"_qs },
        { "invisible drops nested elements", u"a<span class=\"invisible\">b<b>c<i>d</i></b>e</span>f"_qs,
          u"af"_qs },
        { "invisible among other classes, single quotes",
          u"a<span class='x invisible y'>b</span>c"_qs, u"ac"_qs },
        { "invisible element's br and paragraph dropped",
          u"a<span class=\"invisible\"><br><p>b</p></span>c"_qs, u"ac"_qs },
        { "nested spans", u"<span><span><span>deep</span></span> end</span>"_qs, u"deep end"_qs },
        { "class is not an element name", u"<invisible>shown</invisible>"_qs, u"shown"_qs },
        { "unclosed tags end with the text", u"<p><b>open <span class=\"ellipsis\">cut"_qs,
          Utf16(u"open cut\u2026") },
        { "stray end tag", u"a</b>b</p>c"_qs, u"abc"_qs },
        { "end tag closes what was left open inside it",
          u"<span class=\"invisible\"><b>x</span>shown"_qs, u"shown"_qs },
        { "'>' inside a quoted attribute", u"<a title=\"a > b\" href='c>d'>link</a>"_qs,
          u"link"_qs },
        { "comment", u"a<!-- <b>not</b> -->b"_qs, u"ab"_qs },
        { "upper-case tags", u"<P>one</P><P>two<BR>three</P>"_qs, u"one\ntwo\nthree"_qs },
    };
    // A failed row does not end the loop, so one run names every row that broke.
    for (const HtmlCase &c : cases)
        EXPECT_EQ(HtmlToText(c.html), c.expected) << c.name;
}

// References are decoded in a single pass: &amp;lt; gives &lt; and not '<', or a post that writes
// about markup would lose it. A '<' followed by a blank, a digit or '=' is text, and so is one
// whose tag never closes.
TEST(HtmlToTextTest, ReferencesAndLenientText)
{
    // Numbers that name no character vanish: 0, the surrogate D800 and 1114112, which is one above
    // U+10FFFF. 99999999999 does not fit in 32 bits, so it also covers a sum that could wrap round
    // to a valid character. Whatever lacks its semicolon, its digits or a known name stays as
    // written.
    const HtmlCase cases[] = {
        { "escapes", u"&lt;b&gt; &amp; &quot;q&quot; &#39;s&apos;"_qs, u"<b> & \"q\" 's'"_qs },
        { "decimal and hexadecimal", u"&#12354;&#x3042;&#X41;"_qs, Utf16(u"\u3042\u3042A") },
        { "emoji reference", u"&#128512;&#x1F600;"_qs, Utf16(u"\U0001F600\U0001F600") },
        { "named punctuation", u"a&hellip;b&nbsp;c&mdash;d"_qs, Utf16(u"a\u2026b\u00A0c\u2014d") },
        { "decoded once", u"&amp;lt;"_qs, u"&lt;"_qs },
        { "unknown name stays", u"&bogus; &ampx"_qs, u"&bogus; &ampx"_qs },
        { "unterminated stays", u"a &amp b &#65 c &#x41"_qs, u"a &amp b &#65 c &#x41"_qs },
        { "no digits stays", u"&#; &#x;"_qs, u"&#; &#x;"_qs },
        { "reference to no character is dropped", u"a&#0;b&#xD800;c&#1114112;d&#99999999999;e"_qs,
          u"abcde"_qs },
        { "raw ampersand", u"<p>Tom & Jerry</p>"_qs, u"Tom & Jerry"_qs },
        { "'<' that starts no tag", u"<p>1 < 2 and 3 <= 4, a <3 b, x< y</p>"_qs,
          u"1 < 2 and 3 <= 4, a <3 b, x< y"_qs },
        { "raw '>'", u"<p>2 > 1 -> yes</p>"_qs, u"2 > 1 -> yes"_qs },
        { "'<' the text ends in", u"a <b"_qs, u"a <b"_qs },
        { "custom emoji stay as shortcodes", u"<p>hi :blobcat: :ablobfox_bounce:</p>"_qs,
          u"hi :blobcat: :ablobfox_bounce:"_qs },
        { "emoji", Utf16(u"<p>\U0001F389 party \U0001F468\u200D\U0001F469\u200D\U0001F467</p>"),
          Utf16(u"\U0001F389 party \U0001F468\u200D\U0001F469\u200D\U0001F467") },
        { "right-to-left", Utf16(u"<p>\u05E9\u05DC\u05D5\u05DD <a href=\"x\">@<span>dana</span>"
                                 u"</a> \u0645\u0631\u062D\u0628\u0627</p>"),
          Utf16(u"\u05E9\u05DC\u05D5\u05DD @dana \u0645\u0631\u062D\u0628\u0627") },
        { "Japanese", Utf16(u"<p>\u4ECA\u65E5\u306F<br>\u6674\u308C</p>"),
          Utf16(u"\u4ECA\u65E5\u306F\n\u6674\u308C") },
        { "empty", QString(), QString() },
    };
    // The empty row holds null strings. QString compares null and empty as equal, so either may
    // come back.
    for (const HtmlCase &c : cases)
        EXPECT_EQ(HtmlToText(c.html), c.expected) << c.name;
}

} // namespace
