// SPDX-License-Identifier: MIT
#include "settings/IniFile.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

// Runs CIniFile against a real file in a fresh temporary folder. Most tests write through the
// shared ini object, then check both the exact bytes on disk and the value read back, since either
// alone could hide a mistake. The last argument of the string calls switches line break escaping
// on, so reading the same key with false shows the raw text. Held writes, long values, integers
// and the two-way exchange call are checked in the same way.
class IniFileTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(temp.isValid()); }
    // Gives an empty array for a missing file as well as an empty one, so tests about absence ask
    // QFileInfo::exists instead.
    QByteArray FileBytes() const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The order of these members matters: path is built from temp, and ini from path.
    QTemporaryDir temp;
    QString path = temp.path() + "/Setting.ini";
    CIniFile ini { path };
};

TEST_F(IniFileTest, ConstructionAndReadsCreateNoFile)
{
    // The default goes through the same unescaping as a stored value.
    EXPECT_EQ(ini.GetString("Option", "KeywordColors", "a___LF___b", true), "a\r\nb");
    EXPECT_EQ(ini.GetString("Option", "KeywordColors", "a___LF___b", false), "a___LF___b");
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(IniFileTest, LineBreaksAreEscapedInTheFileAndRestored)
{
    struct Case
    {
        const char *name;
        // readBack differs from written where a lone \n or \r went in: "a\nb" is stored as
        // a___LF___b and returns as "a\r\nb".
        QString written, inFile, readBack;
    } cases[] = {
        { "ThreeLines", "a=#ff0000\r\nb=#00ff00\r\nc", "a=#ff0000___LF___b=#00ff00___LF___c",
          "a=#ff0000\r\nb=#00ff00\r\nc" },
        { "EscapeTextInTheValueBecomesABreak", "x___LF___y", "x___LF___y", "x\r\ny" },
        { "TwoEscapesInARow", "___LF______LF___", "___LF______LF___", "\r\n\r\n" },
        { "BlankLinesKept", "a\r\n\r\n", "a___LF______LF___", "a\r\n\r\n" },
        { "BreakInsideEscapeTextScannedOnce", "___L\r\nF___", "___L___LF___F___", "___L\r\nF___" },
        { "LoneLineFeed", "a\nb", "a___LF___b", "a\r\nb" },
        { "LoneCarriageReturn", "a\rb", "a___LF___b", "a\r\nb" },
        { "MixedBreaks", "a\r\nb\nc\rd\n\re", "a___LF___b___LF___c___LF___d___LF______LF___e",
          "a\r\nb\r\nc\r\nd\r\n\r\ne" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(ini.WriteString("Option", "KeywordColors", c.written, true));
        // Comparing the whole file also proves that each case replaced the previous line instead
        // of adding a second one.
        EXPECT_EQ(FileBytes(), "[Option]\nKeywordColors=" + c.inFile.toUtf8() + "\n");
        EXPECT_EQ(ini.GetString("Option", "KeywordColors", "", true), c.readBack);
        EXPECT_EQ(ini.GetString("Option", "KeywordColors", "", false), c.inFile);
    }
}

TEST_F(IniFileTest, UnescapedLineBreakIsRefusedAndFileKept)
{
    // A good value goes in first, so that a refused write has something it could damage.
    ASSERT_TRUE(ini.WriteString("Option", "KeywordColors", "a\r\nb", true));
    const QByteArray before = FileBytes();
    for (const QString value : { "a\r\nb", "a\nb", "a\rb" })
        EXPECT_FALSE(ini.WriteString("Option", "KeywordColors", value, false));
    EXPECT_EQ(FileBytes(), before);
}

TEST_F(IniFileTest, HeldWritesReachTheFileTogether)
{
    ASSERT_TRUE(ini.WriteString("Account", "ScreenName", "old", false));
    ini.HoldWrites();
    ini.WriteString("Account", "ScreenName", "new", false);
    ini.WriteInt("Option", "VertPos", 7);
    EXPECT_EQ(FileBytes(), "[Account]\nScreenName=old\n");
    // Reads during the hold still give what the file has, not the waiting value.
    EXPECT_EQ(ini.GetString("Account", "ScreenName", "", false), "old");
    ASSERT_TRUE(ini.CommitWrites());
    EXPECT_EQ(FileBytes(), "[Account]\nScreenName=new\n[Option]\nVertPos=7\n");
    // Writes go straight to the file again.
    ASSERT_TRUE(ini.WriteString("Account", "ScreenName", "after", false));
    EXPECT_EQ(ini.GetString("Account", "ScreenName", "", false), "after");
}

TEST_F(IniFileTest, LongValuesComeBackWhole)
{
    for (const int length : { 245, 246, 255, 256, 1000, 100000 }) {
        SCOPED_TRACE(length);
        QString value;
        // The letters cycle, so a cut, repeated or misplaced stretch shows up in the comparison.
        for (int i = 0; i < length; ++i)
            value += QChar(u'a' + i % 26);
        ASSERT_TRUE(ini.WriteString("Option", "Long", value, false));
        EXPECT_EQ(ini.GetString("Option", "Long", "", false), value);
    }
    const QString longDefault(300, u'd');
    EXPECT_EQ(ini.GetString("Option", "Missing", longDefault, false), longDefault);
}

TEST_F(IniFileTest, IntegersAreWrittenInDecimal)
{
    struct Case
    {
        int value;
        const char *text;
    } cases[] = { { -5, "-5" }, { 0, "0" }, { 150, "150" }, { INT_MIN, "-2147483648" } };
    // INT_MIN has no positive counterpart in an int, so a conversion that negates first would
    // overflow.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(ini.WriteInt("Option", "VertPos", c.value));
        EXPECT_EQ(FileBytes(), QByteArray("[Option]\nVertPos=") + c.text + "\n");
    }
}

TEST_F(IniFileTest, ExchangeLoadsKeepsOrSaves)
{
    QString value = "kept";
    // Loading a missing key leaves the caller's value alone and creates no file.
    ini.ExchangeString(false, "Account", "ScreenName", value, false);
    EXPECT_EQ(value, "kept");
    EXPECT_FALSE(QFileInfo::exists(path));

    value = "line1\r\nline2";
    ini.ExchangeString(true, "Option", "KeywordColors", value, true);
    // Cleared so that the text can only come from the file.
    value.clear();
    ini.ExchangeString(false, "Option", "KeywordColors", value, true);
    EXPECT_EQ(value, "line1\r\nline2");
}

}
