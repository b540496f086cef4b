// SPDX-License-Identifier: MIT
#include "platform/Helpers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Checks platform helpers: finding the program's folder, splitting text at separators and line
// breaks, and making a folder private to its owner. The splitting functions run over tables of
// cases, while the folder tests work in a temporary directory and set the permissions they start
// from. Those tests change the umask of the whole process, so it is put back when each one ends.
TEST(GetExeDirTest, IsTheTestProgramsFolderWithTrailingSlash)
{
    const QString dir = GetExeDir();
    ASSERT_TRUE(dir.endsWith(u'/'));
    EXPECT_EQ(QFileInfo(dir).canonicalFilePath(),
              QFileInfo(QCoreApplication::applicationDirPath()).canonicalFilePath());
    // Joins folder and file name without adding a slash, which works only because the folder ends
    // in one.
    EXPECT_TRUE(QFileInfo::exists(dir + QCoreApplication::applicationFilePath().section(u'/', -1)));
}

TEST(GetExeDirTest, SameTextFromManyThreads)
{
    const QString first = GetExeDir();
    // Sized before the threads start and not resized afterwards, so each thread's reference to its
    // own slot stays valid and no two threads write to the same string.
    std::vector<QString> seen(4);
    std::vector<std::thread> threads;
    for (auto &slot : seen)
        threads.emplace_back([&slot] { slot = GetExeDir(); });
    for (auto &thread : threads)
        thread.join();
    for (const auto &dir : seen)
        EXPECT_EQ(dir, first);
}

struct SplitCase
{
    // Becomes part of the test's name, so it has to be unique and made of letters and digits.
    const char *name;
    QString text;
    // Matched as a whole: when it is a carriage return and a line feed, a line feed alone splits
    // nothing. An empty separator leaves the text in one piece.
    QString separator;
    // Takes tabs, line feeds and full-width spaces from the ends of a part as well as plain
    // spaces, but leaves those inside it.
    bool trim;
    QStringList expected;
};

class SplitStringTest : public ::testing::TestWithParam<SplitCase>
{
};

TEST_P(SplitStringTest, Splits)
{
    const SplitCase &c = GetParam();
    // Starts with an old element, so a function that appended to the list instead of replacing it
    // would fail in each case, even where nothing is expected.
    QStringList result { QStringLiteral("stale") };
    SplitString(result, c.text, c.separator, c.trim);
    EXPECT_EQ(result, c.expected) << result.join(u'|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitStringTest,
    ::testing::Values(
        SplitCase { "EmptyTextGivesNothing", "", ",", true, {} },
        SplitCase { "TrailingSeparatorGivesEmptyLast", "a,", ",", false, { "a", "" } },
        SplitCase { "TrimRemovesSpacesAround", " a , b ", ",", true, { "a", "b" } },
        SplitCase { "NoTrimKeepsSpaces", " a , b ", ",", false, { " a ", " b " } },
        SplitCase { "TwoSeparatorsGiveEmptyBetween", "1,,2", ",", true, { "1", "", "2" } },
        SplitCase { "OnlySeparator", ",", ",", false, { "", "" } },
        SplitCase { "LineBreaks", "x=#ff0000\r\ny=#00ff00", "\r\n", false,
                    { "x=#ff0000", "y=#00ff00" } },
        SplitCase { "DoubleLineBreakGivesEmptyLine", "x\r\n\r\ny", "\r\n", false,
                    { "x", "", "y" } },
        SplitCase { "LoneLineFeedIsNoSeparator", "x\ny", "\r\n", false, { "x\ny" } },
        SplitCase { "FullWidthSpaceAndTabsTrimmed", QString::fromUtf8("\u3000\t12 ,\u300034\n"),
                    ",", true, { "12", "34" } },
        SplitCase { "InnerFullWidthSpaceKept", QString::fromUtf8("a\u3000b"), ",", true,
                    { QString::fromUtf8("a\u3000b") } },
        SplitCase { "LoneSurrogateKeptWhenTrimmed", QString(QChar(0xD800)) + u' ', ",", true,
                    { QString(QChar(0xD800)) } },
        SplitCase { "EmptySeparatorKeepsTextWhole", "a,b", "", false, { "a,b" } }),
    [](const auto &info) { return std::string(info.param.name); });

// Carriage return and line feed count as one break only in that order; the other way round they
// are two, with an empty line between. A break at the end opens a last, empty line, while an empty
// text gives no line at all.
TEST(SplitLinesTest, EveryKindOfLineBreakEndsALine)
{
    struct Case
    {
        const char *name;
        QString text;
        QStringList expected;
    } cases[] = {
        { "Empty", "", {} },
        { "NoBreak", "a", { "a" } },
        { "CarriageReturnLineFeed", "a\r\nb", { "a", "b" } },
        { "LineFeed", "a\nb", { "a", "b" } },
        { "CarriageReturn", "a\rb", { "a", "b" } },
        { "MixedInOneText", "a\r\nb\nc\rd", { "a", "b", "c", "d" } },
        { "LineFeedBeforeCarriageReturnIsTwoBreaks", "a\n\rb", { "a", "", "b" } },
        { "TrailingBreakGivesEmptyLast", "a\r\n", { "a", "" } },
        { "BlankLinesKept", "a\r\n\r\nb", { "a", "", "b" } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SplitLines(c.text), c.expected);
    }
}

class MakePrivateFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(temp.isValid());
        // A permissive mask, so only the code itself can make the folder private.
        m_previousMask = umask(0);
    }
    void TearDown() override { umask(m_previousMask); }
    // Qt reports the rights of the current user in the User flags beside the Owner ones. The test
    // owns its folders, so both sets are needed for an exact match.
    static QFileDevice::Permissions OwnerOnly()
    {
        return QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner
            | QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser;
    }
    QTemporaryDir temp;
    mode_t m_previousMask = 0;
};

TEST_F(MakePrivateFolderTest, NewOrExistingFoldersEndOwnerOnly)
{
    const QString fresh = temp.path() + "/missing/parent/Icons/";
    ASSERT_TRUE(MakePrivateFolder(fresh));
    EXPECT_EQ(QFileInfo(fresh).permissions(), OwnerOnly());

    const QString open = temp.path() + "/open";
    ASSERT_TRUE(QDir().mkdir(open));
    // Starts with rights for others, so the call has to take bits away and not only add the
    // owner's.
    ASSERT_TRUE(QFile::setPermissions(open, OwnerOnly() | QFileDevice::ReadOther
                                                | QFileDevice::ExeOther));
    ASSERT_TRUE(MakePrivateFolder(open));
    EXPECT_EQ(QFileInfo(open).permissions(), OwnerOnly());
}

TEST_F(MakePrivateFolderTest, RefusesLinksAndFiles)
{
    const QString target = temp.path() + "/target";
    ASSERT_TRUE(QDir().mkdir(target));
    // The extra read right serves as a trace: if the link were followed, the target would lose it
    // and the comparison below would fail.
    ASSERT_TRUE(QFile::setPermissions(target, OwnerOnly() | QFileDevice::ReadOther));
    const QString link = temp.path() + "/link";
    ASSERT_TRUE(QFile::link(target, link));
    const QString file = temp.path() + "/file";
    ASSERT_TRUE(QFile(file).open(QIODevice::WriteOnly));

    EXPECT_FALSE(MakePrivateFolder(link));
    EXPECT_FALSE(MakePrivateFolder(file));
    EXPECT_EQ(QFileInfo(target).permissions(), OwnerOnly() | QFileDevice::ReadOther);
    EXPECT_TRUE(QFileInfo(file).isFile());
}

}
