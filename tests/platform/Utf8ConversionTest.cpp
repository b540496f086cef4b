// SPDX-License-Identifier: MIT
#include "platform/Utf8.h"
#include "service/HttpClient.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks the conversion between UTF-8 bytes and QString's UTF-16 units in both directions. Units
// builds texts from bare code units, which allows zeros and unpaired surrogates that a literal
// can't hold well. Table rows fix the exact results for valid and simple broken input, a looser
// test covers longer broken sequences, and a round trip joins the two functions.
QString Units(std::initializer_list<char16_t> units)
{
    QString text;
    for (const char16_t unit : units)
        text.append(QChar(unit));
    return text;
}

struct CDecodeCase
{
    const char *m_pName;
    // A row with a zero byte must pass its length, as in std::string("a\0b", 3); built from the
    // bare literal, the string would end after "a".
    std::string m_strBytes;
    QString m_strExpected;
};

TEST(Utf8ConversionTest, DecodesBytesAsUtf8)
{
    // Literals are split after a hex escape because the escape takes every hex digit that follows:
    // "\xffb" would be one escape, not a byte and a "b". The pair for U+1F600 comes from 0xF600,
    // the value less 0x10000: 0xD800 + 0x3D gives 0xD83D, and 0xDC00 + 0x200 gives 0xDE00.
    const CDecodeCase cases[] = {
        { "empty", "", QString() },
        { "ascii", "abc", QStringLiteral("abc") },
        { "japanese", "\xe3\x82\xb7\xe3\x82\xb9\xe3\x83\x86\xe3\x83\xa0",
            QStringLiteral("システム") },
        { "outside the basic plane", "\xf0\x9f\x98\x80", Units({ 0xD83D, 0xDE00 }) },
        { "embedded zero kept", std::string("a\0b", 3), Units({ 'a', 0, 'b' }) },
        { "leading byte order mark kept",
            "\xef\xbb\xbf"
            "a",
            Units({ 0xFEFF, 'a' }) },
        { "invalid byte replaced",
            "a\xff"
            "b",
            Units({ 'a', 0xFFFD, 'b' }) },
        { "lone continuation byte replaced",
            "a\x80"
            "b",
            Units({ 'a', 0xFFFD, 'b' }) },
    };
    for (const CDecodeCase &c : cases) {
        SCOPED_TRACE(c.m_pName);
        EXPECT_EQ(Utf8ToWide(c.m_strBytes), c.m_strExpected);
    }
}

// How many replacement characters a broken sequence yields is the decoder's business; that the
// text around it survives and nothing invalid passes through is ours.
TEST(Utf8ConversionTest, BrokenSequencesBecomeReplacementCharacters)
{
    const struct
    {
        const char *m_pName;
        std::string m_strBytes;
    } cases[] = {
        { "truncated at the end", "a\xe3\x81" },
        { "truncated before ascii",
            "a\xe3\x81"
            "b" },
        { "overlong slash",
            "a\xc0\xaf"
            "b" },
        { "encoded surrogate",
            "a\xed\xa0\x80"
            "b" },
        { "beyond U+10FFFF",
            "a\xf4\x90\x80\x80"
            "b" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.m_pName);
        const QString text = Utf8ToWide(c.m_strBytes);
        // Stops here on empty text, since front() and back() need at least one unit.
        ASSERT_FALSE(text.isEmpty());
        EXPECT_EQ(text.front(), QChar('a'));
        EXPECT_TRUE(text.contains(QChar::ReplacementCharacter));
        // No row holds a valid character outside the basic plane, so any surrogate here would come
        // from broken input.
        for (const QChar unit : text)
            EXPECT_FALSE(unit.isSurrogate());
        // The first row ends inside a sequence and has no "b" to find again.
        if (c.m_strBytes.back() == 'b') {
            EXPECT_EQ(text.back(), QChar('b'));
        }
    }
}

TEST(Utf8ConversionTest, EncodesTextAsUtf8)
{
    const struct
    {
        const char *m_pName;
        QString m_strText;
        std::string m_strExpected;
    } cases[] = {
        { "empty", QString(), "" },
        { "ascii", QStringLiteral("abc"), "abc" },
        { "japanese", QStringLiteral("画面の表示"),
            "\xe7\x94\xbb\xe9\x9d\xa2\xe3\x81\xae\xe8\xa1\xa8\xe7\xa4\xba" },
        { "surrogate pair", Units({ 0xD83D, 0xDE00 }), "\xf0\x9f\x98\x80" },
        { "embedded zero kept", Units({ 'a', 0, 'b' }), std::string("a\0b", 3) },
        { "lone high surrogate replaced", Units({ 'a', 0xD800, 'b' }),
            "a\xef\xbf\xbd"
            "b" },
        { "lone low surrogate replaced", Units({ 0xDC00 }), "\xef\xbf\xbd" },
        { "reversed pair replaced", Units({ 0xDE00, 0xD83D }), "\xef\xbf\xbd\xef\xbf\xbd" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.m_pName);
        EXPECT_EQ(WideToUtf8(c.m_strText), c.m_strExpected);
    }
}

TEST(Utf8ConversionTest, ValidTextRoundTrips)
{
    const QString text = QStringLiteral("@user テスト ✓ ") + Units({ 0xD83D, 0xDE00 });
    EXPECT_EQ(Utf8ToWide(WideToUtf8(text)), text);
}

} // namespace
