// SPDX-License-Identifier: MIT
#include "settings/Settings.h"

#include "platform/Sealer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "QtPrinters.h"
#include "ScopedConfigHome.h"

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString Token = QStringLiteral("1234567-AccessTokenPlainText");
const QString Secret = QStringLiteral("SecretPlainTextXyz");

class SettingsTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(temp.isValid()); }
    void WriteFile(const QByteArray &bytes) const
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    QByteArray FileBytes() const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    ScopedConfigHome home;
    QTemporaryDir temp;
    QString path = temp.path() + "/Setting.ini";
};

TEST_F(SettingsTest, WithoutAFileEverythingIsDefaultAndNothingIsWritten)
{
    CSettings settings(path);
    EXPECT_EQ(settings.GetOAuthToken(), "");
    EXPECT_EQ(settings.GetOAuthTokenSecret(), "");
    EXPECT_EQ(settings.GetScreenName(), "");
    EXPECT_TRUE(settings.m_bHome);
    EXPECT_FALSE(settings.m_bMention);
    EXPECT_TRUE(settings.m_listIds.isEmpty());
    EXPECT_EQ(settings.m_nVertPos, 50);
    EXPECT_EQ(settings.m_strScreen, "");
    EXPECT_TRUE(settings.m_keywordColors.empty());
    EXPECT_EQ(settings.GetKeywordColor("anyone", "anything"), 0xFFFFFFFFu);
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(SettingsTest, FreshFileHoldsKeysInOrderWithTheTokenSealed)
{
    {
        CSettings settings(path);
        settings.SetOAuthToken(Token);
        settings.SetOAuthTokenSecret(Secret);
        settings.SetScreenName("alice");
        settings.m_bMention = true;
        settings.m_listIds = QStringList { "11", "22" };
        settings.m_nVertPos = 75;
        settings.m_strKeywordColors = "@alice=#ff0000\r\nnews=#0000ff";
        settings.m_strScreen = "HDMI-2";
        settings.Serialize(true);
    }
    const QByteArray bytes = FileBytes();
    EXPECT_FALSE(bytes.contains(Token.toUtf8()));
    EXPECT_FALSE(bytes.contains(Secret.toUtf8()));
    const QList<QByteArray> lines = bytes.split('\n');
    const QByteArray sealedMark = "=" + CSealer::Mark().toUtf8();
    ASSERT_EQ(lines.size(), 13) << bytes.toStdString();
    EXPECT_EQ(lines[0], "[Account]");
    EXPECT_TRUE(lines[1].startsWith("OAuthToken" + sealedMark)) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith("OAuthTokenSecret" + sealedMark)) << lines[2].toStdString();
    EXPECT_EQ(lines.mid(3), (QList<QByteArray> { "ScreenName=alice", "[TL]", "Home=1", "Mention=1",
                                                 "ListIds=11,22", "[Option]", "VertPos=75",
                                                 "KeywordColors=@alice=#ff0000___LF___news=#0000ff",
                                                 "Screen=HDMI-2", "" }));

    CSettings reloaded(path);
    EXPECT_EQ(reloaded.GetOAuthToken(), Token);
    EXPECT_EQ(reloaded.GetOAuthTokenSecret(), Secret);
    EXPECT_EQ(reloaded.GetScreenName(), "alice");
    EXPECT_TRUE(reloaded.m_bMention);
    EXPECT_EQ(reloaded.m_listIds, (QStringList { "11", "22" }));
    EXPECT_EQ(reloaded.m_nVertPos, 75);
    EXPECT_EQ(reloaded.m_strKeywordColors, "@alice=#ff0000\r\nnews=#0000ff");
    EXPECT_EQ(reloaded.m_strScreen, "HDMI-2");
    EXPECT_EQ(reloaded.GetKeywordColor("bob", "daily news"), 0xFF0000FFu);
}

TEST_F(SettingsTest, PlainTokenLoadsAndIsSealedAtNextSave)
{
    WriteFile("[Account]\nOAuthToken=" + Token.toUtf8() + "\nOAuthTokenSecret=" + Secret.toUtf8()
              + "\nScreenName=alice\n");
    {
        CSettings settings(path);
        EXPECT_EQ(settings.GetOAuthToken(), Token);
        EXPECT_EQ(settings.GetOAuthTokenSecret(), Secret);
        EXPECT_TRUE(settings.IsStoredTokenPlain());
        settings.Serialize(true);
        EXPECT_FALSE(settings.IsStoredTokenPlain());
    }
    EXPECT_FALSE(FileBytes().contains(Token.toUtf8()));
    EXPECT_FALSE(FileBytes().contains(Secret.toUtf8()));
    CSettings reloaded(path);
    EXPECT_EQ(reloaded.GetOAuthToken(), Token);
    EXPECT_EQ(reloaded.GetOAuthTokenSecret(), Secret);
    EXPECT_FALSE(reloaded.IsStoredTokenPlain());
}

TEST_F(SettingsTest, TokenThatCannotBeOpenedLoadsEmptyAndIsReported)
{
    struct Case
    {
        const char *name;
        bool sealedElsewhere;
    } cases[] = {
        { "KeyFileLost", false },
        // Another user's, or this user's on another machine: a key that is not this one.
        { "SealedUnderAnotherKey", true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::optional<ScopedConfigHome> elsewhere;
            if (c.sealedElsewhere)
                elsewhere.emplace();
            CSettings settings(path);
            settings.SetOAuthToken(Token);
            settings.SetOAuthTokenSecret(Secret);
            settings.SetScreenName("alice");
            ASSERT_EQ(settings.Serialize(true), CSettings::SaveResult::Saved);
            EXPECT_FALSE(CSettings(path).IsStoredTokenUnreadable());
        }
        if (c.sealedElsewhere)
            ASSERT_TRUE(CSealer::ForCurrentUser().Seal("makes this user's own key"));
        else
            ASSERT_TRUE(QFile::remove(CSealer::UserKeyFile()));

        CSettings settings(path);
        EXPECT_EQ(settings.GetOAuthToken(), "");
        EXPECT_EQ(settings.GetOAuthTokenSecret(), "");
        EXPECT_EQ(settings.GetScreenName(), "alice");
        EXPECT_TRUE(settings.IsStoredTokenUnreadable());
        // The next save stores what is held now, and nothing is left to report.
        ASSERT_EQ(settings.Serialize(true), CSettings::SaveResult::Saved);
        EXPECT_FALSE(settings.IsStoredTokenUnreadable());
        EXPECT_FALSE(CSettings(path).IsStoredTokenUnreadable());
    }
}

// An old sealed pair must never stay beside the new account's name.
TEST_F(SettingsTest, TokenThatCannotBeSealedIsWrittenEmpty)
{
    struct Case
    {
        const char *name;
        std::function<void(const QString &configHome)> breakKey;
    } cases[] = {
        { "KeyFolderIsAFile",
          [](const QString &home) { QFile(home + "/corvane").open(QIODevice::WriteOnly); } },
        { "KeyFolderIsALink",
          [](const QString &home) {
              QDir().mkdir(home + "/elsewhere");
              QFile::link(home + "/elsewhere", home + "/corvane");
          } },
        { "KeyFileUnreadable",
          [](const QString &home) { QDir().mkpath(home + "/corvane/seal.key"); } },
        { "KeyFileDamaged",
          [](const QString &home) {
              QDir().mkpath(home + "/corvane");
              QFile key(home + "/corvane/seal.key");
              key.open(QIODevice::WriteOnly);
              key.write("short");
          } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        {
            CSettings settings(path);
            settings.SetOAuthToken("old-token");
            settings.SetOAuthTokenSecret("old-secret");
            settings.SetScreenName("alice");
            ASSERT_EQ(settings.Serialize(true), CSettings::SaveResult::Saved);
        }
        {
            ScopedConfigHome broken;
            c.breakKey(broken.Path());
            CSettings settings(path);
            settings.SetOAuthToken(Token);
            settings.SetOAuthTokenSecret(Secret);
            settings.SetScreenName("bob");
            EXPECT_EQ(settings.Serialize(true), CSettings::SaveResult::TokenNotSealed);
            // The account stays usable for this run.
            EXPECT_EQ(settings.GetOAuthToken(), Token);
        }
        const QByteArray bytes = FileBytes();
        EXPECT_TRUE(bytes.startsWith("[Account]\nOAuthToken=\nOAuthTokenSecret=\nScreenName=bob\n"))
            << bytes.toStdString();
        EXPECT_FALSE(bytes.contains(Token.toUtf8()));
        EXPECT_FALSE(bytes.contains(Secret.toUtf8()));
        const CSettings reloaded(path);
        EXPECT_EQ(reloaded.GetOAuthToken(), "");
        EXPECT_EQ(reloaded.GetOAuthTokenSecret(), "");
        EXPECT_FALSE(reloaded.IsStoredTokenUnreadable());
    }
}

TEST_F(SettingsTest, FileValuesAreReadAsWritten)
{
    struct Case
    {
        const char *name;
        QByteArray file;
        bool home;
        int vertPos;
        QStringList listIds;
    } cases[] = {
        { "AnyNonZeroIsTrueHighPositionClamped", "[TL]\nHome=2\n[Option]\nVertPos=150\n", true,
          100, {} },
        { "ZeroIsFalseNegativePositionClamped", "[tl]\nhome=0\n[option]\nvertpos=-3\n", false, 0,
          {} },
        { "HugePositionClamped", "[Option]\nVertPos=99999999999\n", true, 100, {} },
        { "HugeNegativePositionClamped", "[Option]\nVertPos=-99999999999\n", true, 0, {} },
        { "PositionInRangeKept", "[Option]\nVertPos=100\n", true, 100, {} },
        { "IdsLoseSpaces", "[TL]\nListIds= 1 ,2\t,\xe3\x80\x80" "3\n", true, 50, { "1", "2", "3" } },
        { "DoubleCommaGivesEmptyId", "[TL]\nListIds=1,,2\n", true, 50, { "1", "", "2" } },
        { "TrailingCommaGivesEmptyLast", "[TL]\nListIds=1,\n", true, 50, { "1", "" } },
        { "EmptyValueGivesNoIds", "[TL]\nListIds=\n", true, 50, {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(c.file);
        CSettings settings(path);
        EXPECT_EQ(settings.m_bHome, c.home);
        EXPECT_EQ(settings.m_nVertPos, c.vertPos);
        EXPECT_EQ(settings.m_listIds, c.listIds);
    }
}

TEST_F(SettingsTest, NoIdsAreSavedAsAnEmptyValue)
{
    WriteFile("[TL]\nListIds=5,6\n");
    CSettings settings(path);
    EXPECT_TRUE(settings.ContainsListId("6"));
    EXPECT_FALSE(settings.ContainsListId(" 6"));
    settings.m_listIds.clear();
    settings.Serialize(true);
    EXPECT_TRUE(FileBytes().contains("\nListIds=\n"));
    EXPECT_TRUE(CSettings(path).m_listIds.isEmpty());
}

TEST_F(SettingsTest, JunkFileLoadsWhatItCanAndKeepsDefaultsForTheRest)
{
    QFile::copy(CORVANE_TEST_DATA "/settings-junk.ini", path);
    CSettings settings(path);
    // The broken header's token, the undecodable sealed one: neither becomes the token.
    EXPECT_EQ(settings.GetOAuthToken(), "");
    EXPECT_EQ(settings.GetScreenName(), QString::fromUtf8("caf\xc3\xa9\xef\xbf\xbd") + QChar(0)
                                            + "name");
    EXPECT_FALSE(settings.m_bHome);
    EXPECT_FALSE(settings.m_bMention);
    EXPECT_EQ(settings.m_listIds, (QStringList { "12", "34", "56" }));
    EXPECT_EQ(settings.m_nVertPos, 50);
    ASSERT_EQ(settings.m_keywordColors.size(), 2u);
    EXPECT_EQ(settings.m_keywordColors[1].m_strKeyword, "ok");
    EXPECT_EQ(settings.m_keywordColors[1].m_color, 0xFF00FF00u);
}

TEST_F(SettingsTest, HugeValueLoadsWhole)
{
    QByteArray rules;
    while (rules.size() < 10 * 1024 * 1024)
        rules += "keyword=#00ff00___LF___";
    WriteFile("[Account]\nScreenName=alice\n[Option]\nKeywordColors=" + rules + "\nVertPos=7\n");
    CSettings settings(path);
    EXPECT_EQ(settings.GetScreenName(), "alice");
    EXPECT_EQ(settings.m_nVertPos, 7);
    EXPECT_EQ(settings.m_strKeywordColors.size(), rules.size() / 23 * 17);
    EXPECT_EQ(settings.m_keywordColors.size(), static_cast<size_t>(rules.size() / 23));
}

TEST_F(SettingsTest, SaveThatCannotWriteFailsQuietly)
{
    const QString fileAsFolder = temp.path() + "/notafolder";
    QFile(fileAsFolder).open(QIODevice::WriteOnly);
    struct Case
    {
        const char *name;
        QString path;
    } cases[] = {
        { "FolderMissing", temp.path() + "/missing/Setting.ini" },
        { "FolderIsAFile", fileAsFolder + "/Setting.ini" },
        { "SettingsPathIsAFolder", temp.path() },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CSettings settings(c.path);
        settings.SetScreenName("alice");
        settings.m_nVertPos = 10;
        settings.Serialize(true);
        EXPECT_EQ(settings.GetScreenName(), "alice");
        EXPECT_EQ(settings.m_nVertPos, 10);
        EXPECT_EQ(CSettings(c.path).m_nVertPos, 50);
    }
    EXPECT_FALSE(QFileInfo::exists(temp.path() + "/missing"));
    EXPECT_TRUE(QFileInfo(fileAsFolder).isFile());
    EXPECT_TRUE(QFileInfo(temp.path()).isDir());
}

TEST(SettingsPathTest, PortableFileBesideTheExecutableElseTheUsersFolder)
{
    QTemporaryDir temp;
    const QString userFolder = temp.filePath("config/corvane");
    const QString userFile = userFolder + "/Setting.ini";
    struct Case
    {
        const char *name;
        const char *besideExecutable; // "file", "folder" or nothing
        bool readOnly;
        bool portable;
    } cases[] = {
        { "installed: nothing beside the executable", nullptr, false, false },
        { "portable: a Setting.ini beside the executable", "file", false, true },
        { "a folder named Setting.ini is no settings file", "folder", false, false },
        { "a Setting.ini in a folder the program cannot write", "file", true, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Root may write anywhere, so a read-only folder means nothing to it.
        if (c.readOnly && geteuid() == 0)
            continue;
        QTemporaryDir exeDir;
        const QString beside = exeDir.filePath("Setting.ini");
        if (c.besideExecutable == QLatin1String("file"))
            QFile(beside).open(QIODevice::WriteOnly);
        else if (c.besideExecutable == QLatin1String("folder"))
            QDir().mkdir(beside);
        if (c.readOnly)
            chmod(QFile::encodeName(exeDir.path()).constData(), 0555);
        EXPECT_EQ(CSettings::ChoosePath(exeDir.path() + "/", userFolder),
                  c.portable ? beside : userFile);
        chmod(QFile::encodeName(exeDir.path()).constData(), 0755);
    }
}

TEST(SettingsPathTest, UsersFileIsInTheXdgConfigFolder)
{
    ScopedConfigHome home;
    EXPECT_EQ(CSettings::DefaultPath(), home.Path() + "/corvane/Setting.ini");
}

TEST(KeywordColorsTest, RulesParseFromLines)
{
    struct Rule
    {
        QString keyword;
        QRgb colour;
    };
    struct Case
    {
        const char *name;
        QString text;
        std::vector<Rule> rules;
    } cases[] = {
        { "DialogExample", "@rivedidizav=#ff0000", { { "@rivedidizav", 0xFFFF0000 } } },
        { "Capitals", "@rivedidizav=#FF0000", { { "@rivedidizav", 0xFFFF0000 } } },
        { "NoHashGivesBlack", "a=ff0000", { { "a", 0xFF000000 } } },
        { "TooShortGivesBlack", "a=#ff00", { { "a", 0xFF000000 } } },
        { "SecondEqualsGivesBlack", "a==#ff0000", { { "a", 0xFF000000 } } },
        { "ExtraCharactersIgnored", "a=#12345678zz", { { "a", 0xFF123456 } } },
        { "SpacesAroundKeywordKept", " a =#0000ff", { { " a ", 0xFF0000FF } } },
        { "EmptyAndEqualsFirstLinesSkipped", "\r\n=#ff0000\r\nplain\r\nb=#00ff00",
          { { "b", 0xFF00FF00 } } },
        { "DuplicatesKeptInOrder", "a=#010203\r\na=#040506",
          { { "a", 0xFF010203 }, { "a", 0xFF040506 } } },
        { "LineFeedsSplitRules", "a=#ff0000\nb=#00ff00",
          { { "a", 0xFFFF0000 }, { "b", 0xFF00FF00 } } },
        { "CarriageReturnsSplitRules", "a=#ff0000\rb=#00ff00",
          { { "a", 0xFFFF0000 }, { "b", 0xFF00FF00 } } },
        { "MixedBreaks", "a=#ff0000\r\nb=#00ff00\nc=#0000ff\rd=#010101",
          { { "a", 0xFFFF0000 }, { "b", 0xFF00FF00 }, { "c", 0xFF0000FF }, { "d", 0xFF010101 } } },
        { "Empty", "", {} },
    };
    QTemporaryDir temp;
    CSettings settings(temp.path() + "/Setting.ini");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        settings.m_strKeywordColors = c.text;
        settings.ParseKeywordColors();
        ASSERT_EQ(settings.m_keywordColors.size(), c.rules.size());
        for (size_t i = 0; i < c.rules.size(); ++i) {
            EXPECT_EQ(settings.m_keywordColors[i].m_strKeyword, c.rules[i].keyword);
            EXPECT_EQ(settings.m_keywordColors[i].m_color, c.rules[i].colour);
        }
    }
}

TEST(KeywordColorsTest, FirstMatchingLineWins)
{
    QTemporaryDir temp;
    CSettings settings(temp.path() + "/Setting.ini");
    settings.m_strKeywordColors = "news=#ff0000\r\n@bob=#00ff00\r\n a =#0000ff";
    settings.ParseKeywordColors();
    struct Case
    {
        const char *name;
        QString screenName, text;
        QRgb colour;
    } cases[] = {
        { "EarlierLineBeatsNameMatch", "@bob", "the news", 0xFFFF0000 },
        { "MatchInName", "@bob", "hello", 0xFF00FF00 },
        { "CaseSensitive", "carol", "NEWS", 0xFFFFFFFF },
        { "SpacesMustBePresent", "carol", "a", 0xFFFFFFFF },
        { "SpacesPresent", "carol", "is a cat", 0xFF0000FF },
        { "NoMatchIsWhite", "carol", "hello", 0xFFFFFFFF },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(settings.GetKeywordColor(c.screenName, c.text), c.colour);
    }
}

TEST(KeywordColorsTest, MultiLineRulesSurviveARestart)
{
    ScopedConfigHome home;
    QTemporaryDir temp;
    const QString path = temp.path() + "/Setting.ini";
    const QString rules = QString::fromUtf8("ニュース=#ff0000\r\n\r\n@bob=#00ff00");
    {
        CSettings settings(path);
        settings.m_strKeywordColors = rules;
        settings.Serialize(true);
    }
    CSettings settings(path);
    EXPECT_EQ(settings.m_strKeywordColors, rules);
    EXPECT_EQ(settings.m_keywordColors.size(), 2u);
    EXPECT_EQ(settings.GetKeywordColor("x", QString::fromUtf8("速報ニュース")), 0xFFFF0000u);
}

TEST(ParseColorTest, SetsOnlyRedGreenBlue)
{
    struct Case
    {
        const char *name;
        QString text;
        QRgb before, after;
    } cases[] = {
        { "KeepsAlpha", "#102030", 0x7F000000, 0x7F102030 },
        { "InvalidLeavesColour", "#10203", 0x12345678, 0x12345678 },
        { "NoHashLeavesColour", "1020304", 0x12345678, 0x12345678 },
        { "NonDigitStopsPair", "#1g2030", 0xFF000000, 0xFF012030 },
        { "NoDigitsGiveZero", "#zz2030", 0xFF000000, 0xFF002030 },
        { "LeadingSpaceAccepted", "# f2030", 0xFF000000, 0xFF0F2030 },
        { "FullWidthSpaceAccepted", QString::fromUtf8("#\u3000f2030"), 0, 0x000F2030 },
        { "SignKeepsLowByte", "#-12030", 0xFF000000, 0xFFFF2030 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QRgb colour = c.before;
        ParseColor(c.text, colour);
        EXPECT_EQ(colour, c.after) << std::hex << colour;
    }
}

TEST(SettingsLockTest, IsRecursiveAndGuardsTheLookup)
{
    QTemporaryDir temp;
    CSettings settings(temp.path() + "/Setting.ini");
    settings.m_strKeywordColors = "a=#ff0000";
    settings.ParseKeywordColors();
    std::atomic<bool> looked { false };
    std::thread reader;
    {
        std::lock_guard outer(settings);
        std::lock_guard inner(settings);
        EXPECT_EQ(settings.GetKeywordColor("a", ""), 0xFFFF0000u);
        reader = std::thread([&] {
            settings.GetKeywordColor("a", "");
            looked = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(looked);
    }
    reader.join();
    EXPECT_TRUE(looked);
}

}
