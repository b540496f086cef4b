// SPDX-License-Identifier: MIT
#include "platform/PrivateProfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTemporaryDir>

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <climits>
#include <csignal>

#include <sys/resource.h>

namespace {

// Checks reading and writing of ini files by section and key. Reading tests run tables of cases
// over a fixed data file. Writing tests mostly work on Setting.ini in a temporary folder and
// compare its whole content, so unrelated lines, line ends and encoding are covered too. Listing
// the folder afterwards shows whether a write left another file beside it.
const QString RulesFile = QStringLiteral(CORVANE_TEST_DATA "/profile-rules.ini");

QByteArray ReadBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// An ASSERT in a helper leaves only the helper: the calling test is marked as failed but runs on.
void WriteBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// A value is everything after the first equals sign, blanks included, and the first of two equal
// keys counts. The default stands in for a missing key or section, but a key with nothing after it
// gives the empty text.
TEST(PrivateProfileReadTest, StringRules)
{
    struct Case
    {
        const char *name;
        QString section, key, expected;
    } cases[] = {
        { "NamesIgnoreCase", "account", "SCREENNAME", "alice" },
        { "ValueIsAllAfterFirstEquals", "Account", "token", " first=second" },
        { "FirstOfDuplicateKeysWins", "TL", "home", "2" },
        { "PresentEmptyValueBeatsDefault", "TL", "Empty", "" },
        { "MissingKeyGivesDefault", "TL", "Mention", "default" },
        { "MissingSectionGivesDefault", "Nope", "Home", "default" },
        { "HeaderWithoutBracketIsNoSection", "TL", "VertPos", "-12abc" },
        { "ValueKeepsItsBlanks", "Option", "VertPos", "  42" },
        { "CommentIsNoKey", "Account", "; written by hand, with the quirks such files have",
          "default" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GetPrivateProfileString(c.section, c.key, "default", RulesFile), c.expected);
    }
}

// The VertPos that reads as the text -12abc gives -12 here, since reading stops at the first
// character that is no digit. Leading blanks are skipped, a number too large ends at INT_MAX, and
// text without leading digits gives the default.
TEST(PrivateProfileReadTest, IntegerRules)
{
    struct Case
    {
        const char *name;
        QString section, key;
        int expected;
    } cases[] = {
        { "Plain", "TL", "Home", 2 },
        { "StopsAtFirstNonDigit", "TL", "VertPos", -12 },
        { "LeadingBlanksSkipped", "Option", "VertPos", 42 },
        { "Negative", "Option", "Neg", -7 },
        { "TooLargeSaturates", "Option", "Big", INT_MAX },
        { "NoDigitsGiveDefault", "Account", "ScreenName", 77 },
        { "EmptyGivesDefault", "TL", "Empty", 77 },
        { "MissingGivesDefault", "Option", "Missing", 77 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GetPrivateProfileInt(c.section, c.key, 77, RulesFile), c.expected);
    }
}

TEST(PrivateProfileReadTest, UnreadablePathsGiveDefault)
{
    QTemporaryDir temp;
    for (const QString &path : { temp.path() + "/missing.ini", temp.path() }) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_EQ(GetPrivateProfileString("TL", "Home", "d", path), "d");
        EXPECT_EQ(GetPrivateProfileInt("TL", "Home", 5, path), 5);
    }
}

class PrivateProfileWriteTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(temp.isValid()); }
    QStringList FolderEntries() const
    {
        // Hidden entries are listed too, so a leftover temporary file whose name starts with a dot
        // would be noticed.
        return QDir(temp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                                            QDir::Name | QDir::IgnoreCase);
    }
    QTemporaryDir temp;
    // Has to be declared after temp, because members are initialized in the order of their
    // declaration and this one needs the folder's path.
    QString path = temp.path() + "/Setting.ini";
};

TEST_F(PrivateProfileWriteTest, CreatesFileAndSectionsPrivately)
{
    ASSERT_TRUE(WritePrivateProfileString("Account", "ScreenName", "alice", path));
    ASSERT_TRUE(WritePrivateProfileString("TL", "Home", "1", path));
    EXPECT_EQ(ReadBytes(path), "[Account]\nScreenName=alice\n[TL]\nHome=1\n");
    EXPECT_EQ(QFileInfo(path).permissions() & 0x7777,
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                  | QFileDevice::WriteUser);
    EXPECT_EQ(FolderEntries(), QStringList { "Setting.ini" });
}

TEST_F(PrivateProfileWriteTest, ReplacesLineOrAppendsAtEndOfSection)
{
    WriteBytes(path, "; keep me\r\n[account]\r\nscreenname=old\r\nOAuthToken=t\r\n\r\n"
                     "[TL]\r\nHome=1\r\n");
    ASSERT_TRUE(WritePrivateProfileString("Account", "ScreenName", "new", path));
    ASSERT_TRUE(WritePrivateProfileString("ACCOUNT", "OAuthTokenSecret", "s", path));
    ASSERT_TRUE(WritePrivateProfileString("Option", "VertPos", "50", path));
    // The replaced line takes its key from the call, so screenname becomes ScreenName, while the
    // header stays [account]. A new key goes after the section's last filled line, before the
    // blank one, and a new section goes to the end. Added lines take over the file's carriage
    // return and line feed.
    EXPECT_EQ(ReadBytes(path),
              "; keep me\r\n[account]\r\nScreenName=new\r\nOAuthToken=t\r\nOAuthTokenSecret=s\r\n"
              "\r\n[TL]\r\nHome=1\r\n[Option]\r\nVertPos=50\r\n");
    EXPECT_EQ(GetPrivateProfileString("account", "screenname", "", path), "new");
}

TEST_F(PrivateProfileWriteTest, AnyLineEndIsReadAndKept)
{
    for (const QByteArray lineEnd : { "\r\n", "\n", "\r" }) {
        SCOPED_TRACE(lineEnd.toHex().toStdString());
        WriteBytes(path, "[Account]" + lineEnd + "ScreenName=alice" + lineEnd + "[TL]" + lineEnd
                       + "Home=0" + lineEnd);
        EXPECT_EQ(GetPrivateProfileString("Account", "ScreenName", "", path), "alice");
        // The default differs from the stored 0, so a key that was missed cannot pass for one read
        // as zero.
        EXPECT_EQ(GetPrivateProfileInt("TL", "Home", 7, path), 0);
        ASSERT_TRUE(WritePrivateProfileString("TL", "Mention", "1", path));
        EXPECT_EQ(ReadBytes(path), "[Account]" + lineEnd + "ScreenName=alice" + lineEnd + "[TL]"
                      + lineEnd + "Home=0" + lineEnd + "Mention=1" + lineEnd);
    }
}

TEST_F(PrivateProfileWriteTest, ManyKeysInOneReplace)
{
    WriteBytes(path, "[TL]\r\nHome=1\r\n");
    const std::vector<CProfileEntry> entries {
        { "Account", "ScreenName", "alice" },
        { "TL", "Home", "0" },
        { "TL", "Bad", "a\nb" },
        { "account", "OAuthToken", "t" },
    };
    // True although the entry Bad is refused for the line feed in its value: it neither stops the
    // others nor makes the call fail.
    ASSERT_TRUE(WritePrivateProfileStrings(entries, path));
    // As the single writes would leave it, the refused entry left out.
    EXPECT_EQ(ReadBytes(path),
              "[TL]\r\nHome=0\r\n[Account]\r\nScreenName=alice\r\nOAuthToken=t\r\n");
    EXPECT_EQ(FolderEntries(), QStringList { "Setting.ini" });
}

TEST_F(PrivateProfileWriteTest, KeepsTheFilesEncoding)
{
    const QString japanese = QString::fromUtf8("日本語\u3000テキスト");
    QFile::copy(CORVANE_TEST_DATA "/profile-utf16.ini", path);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(GetPrivateProfileString("Account", "ScreenName", "", path),
              QString::fromUtf8("テスト"));
    ASSERT_TRUE(WritePrivateProfileString("Account", "ScreenName", japanese, path));
    const QByteArray utf16 = ReadBytes(path);
    // The byte order mark of little-endian UTF-16 must outlast the rewrite; its two bytes are cut
    // off before decoding.
    ASSERT_TRUE(utf16.startsWith("\xFF\xFE"));
    EXPECT_EQ(QStringDecoder(QStringDecoder::Utf16LE).decode(utf16.sliced(2)),
              "[Account]\r\nScreenName=" + japanese + "\r\n\r\n[TL]\r\nHome=1\r\n");

    const QString utf8Path = temp.path() + "/utf8.ini";
    ASSERT_TRUE(WritePrivateProfileString("Account", "ScreenName", japanese, utf8Path));
    EXPECT_EQ(ReadBytes(utf8Path), "[Account]\nScreenName=" + japanese.toUtf8() + "\n");
    EXPECT_EQ(GetPrivateProfileString("Account", "ScreenName", "", utf8Path), japanese);
}

TEST_F(PrivateProfileWriteTest, FailedWritesReportFailureAndChangeNothing)
{
    const QByteArray old = "[TL]\nHome=1\n";
    WriteBytes(path, old);
    const QString fileAsFolder = temp.path() + "/plainfile";
    WriteBytes(fileAsFolder, "x");
    // The first cases fail because of the path, the later ones because the text would break the
    // format. A line feed followed by [Evil] would start a section of its own, and Ho=me would be
    // read back as the key Ho.
    struct Case
    {
        const char *name;
        QString section, key, value, path;
    } cases[] = {
        { "FolderMissing", "TL", "Home", "0", temp.path() + "/missing/Setting.ini" },
        { "FolderIsAFile", "TL", "Home", "0", fileAsFolder + "/Setting.ini" },
        { "PathIsAFolder", "TL", "Home", "0", temp.path() },
        { "ValueWithLineFeed", "TL", "Home", "0\n[Evil]", path },
        { "ValueWithCarriageReturn", "TL", "Home", "0\r", path },
        { "KeyWithEquals", "TL", "Ho=me", "0", path },
        { "EmptyKey", "TL", "", "0", path },
        { "SectionWithBracket", "T]L", "Home", "0", path },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(WritePrivateProfileString(c.section, c.key, c.value, c.path));
    }
    EXPECT_EQ(ReadBytes(path), old);
    EXPECT_EQ(ReadBytes(fileAsFolder), "x");
    EXPECT_EQ(FolderEntries(), (QStringList { "plainfile", "Setting.ini" }));
}

// A write that fails half-way (here: the file size limit) must leave the old file whole.
TEST_F(PrivateProfileWriteTest, WriteFailingMidwayKeepsOldFile)
{
    const QByteArray old = "[Option]\nKeywordColors=a=#ff0000\n";
    WriteBytes(path, old);

    rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Passing the file size limit raises SIGXFSZ, which ends the process by default. With the
    // signal ignored, the write returns an error instead.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Enough for the old file but not for the 100000 characters of the new value. Only the soft
    // limit is lowered, so it can be raised again without special rights.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool written =
        WritePrivateProfileString("Option", "KeywordColors", QString(100000, u'x'), path);
    // Limit and handler are put back before the checks, because a failing check writes output that
    // the limit could hit as well.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_FALSE(written);
    EXPECT_EQ(ReadBytes(path), old);
    EXPECT_EQ(FolderEntries(), QStringList { "Setting.ini" });
}

}
