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

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Checks CSettings from its setters through Setting.ini and back. Values are set on one object,
// stored by Serialize(true), and read again by a new object on the same path or by
// Serialize(false); the tests compare the file's bytes and the getters. The token pair is sealed
// with a key kept under the config home, so a test that saves tokens needs a ScopedConfigHome in
// place first. The later tests cover the choice of path, the lock, and the Changed signal that
// follows a save or reload.
const QString Token = QStringLiteral("1234567-AccessTokenPlainText");
const QString Secret = QStringLiteral("SecretPlainTextXyz");

// Gives each test its own config home, and with it its own sealing key, plus an empty folder for
// the settings file. No settings object is a member, because the tests need to choose when the
// file is first read and often want several objects on one path.
class SettingsTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(temp.isValid()); }
    // Replaces the whole file, so a case in a loop inherits nothing from the one before. A failed
    // ASSERT here leaves only this helper, and the calling test goes on.
    void WriteFile(const QByteArray &bytes) const
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    // A file that cannot be opened gives an empty array, the same as an empty file.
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
    EXPECT_TRUE(settings.GetTimelines().m_bHome);
    EXPECT_FALSE(settings.GetTimelines().m_bMention);
    EXPECT_TRUE(settings.GetTimelines().m_listIds.isEmpty());
    EXPECT_EQ(settings.GetVertPos(), 50);
    EXPECT_EQ(settings.GetScreen(), "");
    EXPECT_TRUE(settings.GetKeywordColors().GetRules().empty());
    // With no rule to match, any text gets the plain colour, opaque white.
    EXPECT_EQ(settings.GetKeywordColors().GetColor("anyone", "anything"), 0xFFFFFFFFu);
    EXPECT_EQ(settings.GetBandFont(), CBandFont());
    EXPECT_EQ(settings.GetBandFont().m_strFamily, QStringLiteral("ＭＳ Ｐゴシック"));
    EXPECT_EQ(settings.GetBandFont().m_nSize, 27);
    EXPECT_EQ(settings.GetBandFont().m_nOutline, 2);
    EXPECT_EQ(settings.GetSpeed(), 100);
    EXPECT_EQ(settings.GetMuteRulesText(), "");
    EXPECT_FALSE(settings.GetMuteRules().IsMuted("anyone", "anything"));
    // No global key until the user sets one.
    EXPECT_EQ(settings.GetBandKeys(), CSettings::CBandKeys());
    // Loading and reading must not create the file; only a save may.
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST_F(SettingsTest, FreshFileHoldsKeysInOrderWithTheTokenSealed)
{
    {
        CSettings settings(path);
        settings.SetOAuthToken(Token);
        settings.SetOAuthTokenSecret(Secret);
        settings.SetScreenName("alice");
        {
            // Starts from the current timelines so that m_bHome keeps its default. That is why the
            // file below has Home=1 although the test never sets it.
            CSettings::CTimelines timelines = settings.GetTimelines();
            timelines.m_bMention = true;
            timelines.m_listIds = QStringList { "11", "22" };
            settings.SetTimelines(timelines);
        }
        settings.SetVertPos(75);
        settings.SetKeywordColorsText("@alice=#ff0000\r\nnews=#0000ff");
        settings.SetScreen("HDMI-2");
        settings.SetBandFont({ "DejaVu Serif", 36, 5 });
        settings.SetSpeed(150);
        settings.SetMuteRulesText("spoiler\r\n@bob");
        settings.SetBandKeys({ "Ctrl+Alt+P", "Meta+F12" });
        settings.Serialize(true);
    }
    const QByteArray bytes = FileBytes();
    EXPECT_FALSE(bytes.contains(Token.toUtf8()));
    EXPECT_FALSE(bytes.contains(Secret.toUtf8()));
    const QList<QByteArray> lines = bytes.split('\n');
    const QByteArray sealedMark = "=" + CSealer::Mark().toUtf8();
    // Nineteen lines of text and the empty piece after the last newline make 20. The assertion
    // also protects the indexing below.
    ASSERT_EQ(lines.size(), 20) << bytes.toStdString();
    EXPECT_EQ(lines[0], "[Account]");
    // Only the mark at the front of a sealed value can be foretold, so the rest of the line is
    // left unchecked.
    EXPECT_TRUE(lines[1].startsWith("OAuthToken" + sealedMark)) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith("OAuthTokenSecret" + sealedMark)) << lines[2].toStdString();
    EXPECT_EQ(lines.mid(3), (QList<QByteArray> { "ScreenName=alice", "[TL]", "Home=1", "Mention=1",
                                                 "ListIds=11,22", "[Option]", "VertPos=75",
                                                 "KeywordColors=@alice=#ff0000___LF___news=#0000ff",
                                                 "Screen=HDMI-2", "FontFamily=DejaVu Serif",
                                                 "FontSize=36", "Outline=5", "Speed=150",
                                                 "MuteRules=spoiler___LF___@bob",
                                                 "PauseKey=Ctrl+Alt+P", "HideKey=Meta+F12", "" }));

    // A second object has nothing but the file to go by, so every value below made the full trip
    // through it.
    CSettings reloaded(path);
    EXPECT_EQ(reloaded.GetOAuthToken(), Token);
    EXPECT_EQ(reloaded.GetOAuthTokenSecret(), Secret);
    EXPECT_EQ(reloaded.GetScreenName(), "alice");
    EXPECT_TRUE(reloaded.GetTimelines().m_bMention);
    EXPECT_EQ(reloaded.GetTimelines().m_listIds, (QStringList { "11", "22" }));
    EXPECT_EQ(reloaded.GetVertPos(), 75);
    EXPECT_EQ(reloaded.GetKeywordColorsText(), "@alice=#ff0000\r\nnews=#0000ff");
    EXPECT_EQ(reloaded.GetScreen(), "HDMI-2");
    // The @alice rule does not apply to bob, but "daily news" contains the keyword news. Its
    // #0000ff comes back with a full alpha byte in front, as 0xFF0000FF.
    EXPECT_EQ(reloaded.GetKeywordColors().GetColor("bob", "daily news"), 0xFF0000FFu);
    EXPECT_EQ(reloaded.GetBandFont(), (CBandFont { "DejaVu Serif", 36, 5 }));
    EXPECT_EQ(reloaded.GetSpeed(), 150);
    EXPECT_EQ(reloaded.GetMuteRulesText(), "spoiler\r\n@bob");
    // The two rules work on different things: @bob mutes by author whatever the text says, while
    // spoiler mutes by text whoever wrote it.
    EXPECT_TRUE(reloaded.GetMuteRules().IsMuted("bob", "hello"));
    EXPECT_TRUE(reloaded.GetMuteRules().IsMuted("carol", "a spoiler"));
    EXPECT_EQ(reloaded.GetBandKeys(), (CSettings::CBandKeys { "Ctrl+Alt+P", "Meta+F12" }));
}

// A file an older version wrote, without the band's font, speed or mute rules, and files
// edited by hand out of range.
TEST_F(SettingsTest, BandFontSpeedAndMuteRulesReadAsBeforeOrWithinRange)
{
    struct Case
    {
        const char *name;
        QByteArray file;
        CBandFont font;
        // The speed expected once the stored one is moved to the nearest offer. 120 is 20 from 100
        // and 30 from 150, so it becomes 100; 125 is equally far from both and goes up to 150.
        // Font size and outline are clamped instead: 500 becomes 72 and 99 becomes 8.
        int speed;
    } cases[] = {
        { "OlderFile", "[Option]\nVertPos=75\nKeywordColors=a=#ff0000\nScreen=HDMI-2\n", {}, 100 },
        { "EmptyFamilyIsTheDefault", "[Option]\nFontFamily=\n", {}, 100 },
        { "InRangeKept", "[Option]\nFontFamily=Serif\nFontSize=12\nOutline=0\nSpeed=50\n",
          { "Serif", 12, 0 }, 50 },
        { "TooSmall", "[Option]\nFontSize=3\nOutline=-1\nSpeed=0\n", { {}, 12, 0 }, 50 },
        { "TooLarge", "[Option]\nFontSize=500\nOutline=99\nSpeed=900\n", { {}, 72, 8 }, 200 },
        { "SpeedBetweenOffersTakesTheNearest", "[Option]\nSpeed=120\n", {}, 100 },
        { "SpeedHalfwayTakesTheFaster", "[Option]\nSpeed=125\n", {}, 150 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(c.file);
        CSettings settings(path);
        CBandFont expected = c.font;
        // Cases that give only sizes leave the family empty. An empty or absent family in the file
        // loads as the default one, so the expectation is filled in to match.
        if (expected.m_strFamily.isEmpty())
            expected.m_strFamily = CBandFont::DefaultFamily();
        EXPECT_EQ(settings.GetBandFont(), expected);
        EXPECT_EQ(settings.GetSpeed(), c.speed);
        // None of these files has a MuteRules key, and that must read as no rules.
        EXPECT_EQ(settings.GetMuteRulesText(), "");
    }
}

TEST_F(SettingsTest, PlainTokenLoadsAndIsSealedAtNextSave)
{
    // A token without the seal mark is taken as it stands, so a file with a plain pair still
    // loads.
    WriteFile("[Account]\nOAuthToken=" + Token.toUtf8() + "\nOAuthTokenSecret=" + Secret.toUtf8()
              + "\nScreenName=alice\n");
    {
        CSettings settings(path);
        EXPECT_EQ(settings.GetOAuthToken(), Token);
        EXPECT_EQ(settings.GetOAuthTokenSecret(), Secret);
        // The flag describes the copy in the file, not the one in memory. Loading does not rewrite
        // the file, so it stays set until a save has sealed the pair.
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
        // True when the pair is sealed under a second config home, so that the fixture's home has
        // a different key.
        bool sealedElsewhere;
    } cases[] = {
        { "KeyFileLost", false },
        // Another user's, or this user's on another machine: a key that is not this one.
        { "SealedUnderAnotherKey", true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        {
            // Exists only for the case that needs a foreign key. It ends with this block, after
            // the settings object, so the load further down looks for its key in the fixture's
            // home again.
            std::optional<ScopedConfigHome> elsewhere;
            if (c.sealedElsewhere)
                elsewhere.emplace();
            CSettings settings(path);
            settings.SetOAuthToken(Token);
            settings.SetOAuthTokenSecret(Secret);
            settings.SetScreenName("alice");
            ASSERT_EQ(settings.Serialize(true), CSettings::SaveResult::Saved);
            // The pair can still be opened here, which ties the failure below to the change of key
            // and not to a bad save.
            EXPECT_FALSE(CSettings(path).IsStoredTokenUnreadable());
        }
        // Sealing any text makes sure this home has a key of its own. Without it the case could
        // meet a missing key, which the other case already covers, rather than a wrong one.
        if (c.sealedElsewhere)
            ASSERT_TRUE(CSealer::ForCurrentUser().Seal("makes this user's own key"));
        else
            ASSERT_TRUE(QFile::remove(CSealer::UserKeyFile()));

        CSettings settings(path);
        EXPECT_EQ(settings.GetOAuthToken(), "");
        EXPECT_EQ(settings.GetOAuthTokenSecret(), "");
        // Only the sealed pair is lost; plain values beside it still load.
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
        // Puts an obstacle where the key belongs, given the config home to spoil: a file or a link
        // in place of the folder, a folder in place of the key file, or a key file with unusable
        // content.
        std::function<void(const QString &configHome)> breakKey;
    } cases[] = {
        { "KeyFolderIsAFile",
          [](const QString &home) { QFile(home + "/corvane").open(QIODevice::WriteOnly); } },
        { "KeyFolderIsALink",
          [](const QString &home) {
              // The link leads to a real folder, so following it would work. The case expects a
              // key folder reached through a link to be refused all the same.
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
            // Saved under the fixture's working key, so that the file holds a sealed pair which
            // the second save has to clear.
            CSettings settings(path);
            settings.SetOAuthToken("old-token");
            settings.SetOAuthTokenSecret("old-secret");
            settings.SetScreenName("alice");
            ASSERT_EQ(settings.Serialize(true), CSettings::SaveResult::Saved);
        }
        {
            // This home is spoiled before any settings object uses it, and it lasts only for this
            // block. The reload at the end therefore runs with the working key, and its empty
            // tokens can only come from the file.
            ScopedConfigHome broken;
            c.breakKey(broken.Path());
            CSettings settings(path);
            settings.SetOAuthToken(Token);
            settings.SetOAuthTokenSecret(Secret);
            settings.SetScreenName("bob");
            // This result does not mean that nothing was saved. The rest of the set is written, so
            // bob's name lands in the file beside two empty tokens.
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
        // An empty value is no sealed value that failed to open, so there is nothing to report.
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
        // Spaces around each id are dropped, the wide U+3000 one included, but empty places
        // between commas count: "1,,2" gives three ids and "1," gives two. A wholly empty value
        // gives no ids rather than one empty id. The literal with the wide space is split before
        // the 3 because a hex escape would otherwise take that digit in.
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
        // Section and key names match in any case, as the file with [tl] and home shows.
        EXPECT_EQ(settings.GetTimelines().m_bHome, c.home);
        // 99999999999 does not fit in a 32-bit int, yet it must still end at the near end of the
        // range: 100, or 0 for its negative.
        EXPECT_EQ(settings.GetVertPos(), c.vertPos);
        EXPECT_EQ(settings.GetTimelines().m_listIds, c.listIds);
    }
}

TEST_F(SettingsTest, NoIdsAreSavedAsAnEmptyValue)
{
    // Ids are in the file from the start, so a save that merely skipped an empty list would leave
    // 5,6 behind.
    WriteFile("[TL]\nListIds=5,6\n");
    CSettings settings(path);
    EXPECT_TRUE(settings.ContainsListId("6"));
    // Ids are trimmed when the file is read, but the text asked for is compared as given.
    EXPECT_FALSE(settings.ContainsListId(" 6"));
    {
        CSettings::CTimelines timelines = settings.GetTimelines();
        timelines.m_listIds = QStringList();
        settings.SetTimelines(timelines);
    }
    settings.Serialize(true);
    // The newline in front ties the match to the start of a line, and the one behind proves that
    // nothing follows the equals sign.
    EXPECT_TRUE(FileBytes().contains("\nListIds=\n"));
    EXPECT_TRUE(CSettings(path).GetTimelines().m_listIds.isEmpty());
}

TEST_F(SettingsTest, JunkFileLoadsWhatItCanAndKeepsDefaultsForTheRest)
{
    // Works on a copy, so the test data stays as it is whatever the settings do with their path.
    QFile::copy(CORVANE_TEST_DATA "/settings-junk.ini", path);
    CSettings settings(path);
    // The broken header's token, the undecodable sealed one: neither becomes the token.
    EXPECT_EQ(settings.GetOAuthToken(), "");
    // Bytes that are not valid UTF-8 turn into U+FFFD, and a zero character does not end the
    // value. It is added as a QChar because fromUtf8 on a plain literal would stop there.
    EXPECT_EQ(
        settings.GetScreenName(), QString::fromUtf8("caf\xc3\xa9\xef\xbf\xbd") + QChar(0) + "name");
    EXPECT_FALSE(settings.GetTimelines().m_bHome);
    EXPECT_FALSE(settings.GetTimelines().m_bMention);
    EXPECT_EQ(settings.GetTimelines().m_listIds, (QStringList { "12", "34", "56" }));
    EXPECT_EQ(settings.GetVertPos(), 50);
    // Must be an ASSERT, since the lines below index the second rule.
    ASSERT_EQ(settings.GetKeywordColors().GetRules().size(), 2u);
    EXPECT_EQ(settings.GetKeywordColors().GetRules()[1].m_strKeyword, "ok");
    EXPECT_EQ(settings.GetKeywordColors().GetRules()[1].m_color, 0xFF00FF00u);
}

TEST_F(SettingsTest, HugeValueLoadsWhole)
{
    QByteArray rules;
    // One rule is 23 bytes: 15 of text and 8 for the escaped line break. The loop stops at the
    // first whole rule past 10 MiB, which is 455903 rules.
    while (rules.size() < 10 * 1024 * 1024)
        rules += "keyword=#00ff00___LF___";
    WriteFile("[Account]\nScreenName=alice\n[Option]\nKeywordColors=" + rules + "\nVertPos=7\n");
    CSettings settings(path);
    EXPECT_EQ(settings.GetScreenName(), "alice");
    // VertPos stands after the huge line, so finding it shows that reading went on correctly
    // behind that line.
    EXPECT_EQ(settings.GetVertPos(), 7);
    // Each 8-character escape becomes a two-character line break, so 23 characters shrink to 17.
    EXPECT_EQ(settings.GetKeywordColorsText().size(), rules.size() / 23 * 17);
    EXPECT_EQ(
        settings.GetKeywordColors().GetRules().size(), static_cast<size_t>(rules.size() / 23));
}

TEST_F(SettingsTest, SaveThatCannotWriteFailsQuietly)
{
    const QString fileAsFolder = temp.path() + "/notafolder";
    // A plain file that one case then uses as though it were a folder.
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
        settings.SetVertPos(10);
        settings.Serialize(true);
        // A failed save must not disturb the values held in memory.
        EXPECT_EQ(settings.GetScreenName(), "alice");
        EXPECT_EQ(settings.GetVertPos(), 10);
        // A new object on the same path finds the default 50 and not 10, so nothing was stored.
        EXPECT_EQ(CSettings(c.path).GetVertPos(), 50);
    }
    // The save may neither create the missing folder nor replace the file or folder that stands in
    // its way.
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
        // Opening for writing is enough to create an empty file. The choice therefore rests on the
        // file being there, not on what it contains.
        if (c.besideExecutable == QLatin1String("file"))
            QFile(beside).open(QIODevice::WriteOnly);
        else if (c.besideExecutable == QLatin1String("folder"))
            QDir().mkdir(beside);
        if (c.readOnly)
            chmod(QFile::encodeName(exeDir.path()).constData(), 0555);
        // The first folder is passed with its closing slash and the second without. The test never
        // creates the user's folder, so the answer must not depend on it existing.
        EXPECT_EQ(CSettings::ChoosePath(exeDir.path() + "/", userFolder),
                  c.portable ? beside : userFile);
        // Write permission has to come back before exeDir goes out of scope, or the temporary
        // folder could not be emptied and removed.
        chmod(QFile::encodeName(exeDir.path()).constData(), 0755);
    }
}

TEST(SettingsPathTest, UsersFileIsInTheXdgConfigFolder)
{
    ScopedConfigHome home;
    EXPECT_EQ(CSettings::DefaultPath(), home.Path() + "/corvane/Setting.ini");
}

TEST(KeywordColorsTest, MultiLineRulesSurviveARestart)
{
    ScopedConfigHome home;
    QTemporaryDir temp;
    const QString path = temp.path() + "/Setting.ini";
    // Three lines, of which the middle one is blank. The blank line must survive in the text but
    // does not count as a rule, hence the two rules below.
    const QString rules = QString::fromUtf8("ニュース=#ff0000\r\n\r\n@bob=#00ff00");
    {
        CSettings settings(path);
        settings.SetKeywordColorsText(rules);
        settings.Serialize(true);
    }
    CSettings settings(path);
    EXPECT_EQ(settings.GetKeywordColorsText(), rules);
    EXPECT_EQ(settings.GetKeywordColors().GetRules().size(), 2u);
    // A keyword matches anywhere inside the text, with no word boundary needed, which matters for
    // Japanese.
    EXPECT_EQ(
        settings.GetKeywordColors().GetColor("x", QString::fromUtf8("速報ニュース")), 0xFFFF0000u);
}

TEST(SettingsLockTest, IsRecursiveAndGuardsTheValues)
{
    QTemporaryDir temp;
    CSettings settings(temp.path() + "/Setting.ini");
    settings.SetVertPos(20);
    std::atomic<bool> looked { false };
    // Declared outside the locked block so that it can be joined after the lock is released.
    // Joining inside would wait forever for a thread that is itself waiting for the lock.
    std::thread reader;
    {
        std::lock_guard outer(settings);
        // The settings object is itself the lock. This thread takes it twice and then calls a
        // getter, which would hang here if the lock were not recursive.
        std::lock_guard inner(settings);
        EXPECT_EQ(settings.GetVertPos(), 20);
        reader = std::thread([&] {
            settings.GetVertPos();
            looked = true;
        });
        // Gives the reader time to reach the lock. Checked at once, looked could be false merely
        // because the thread had not started.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(looked);
    }
    reader.join();
    EXPECT_TRUE(looked);
}

}

// What follows a value learns of its change from the settings alone: after a save or a reload,
// once, and only for the values that changed.
TEST_F(SettingsTest, SavesAndReloadsAnnounceExactlyWhatChanged)
{
    using Change = CSettings::Change;
    struct Case
    {
        const char *name;
        std::function<void(CSettings &)> change;
        // Empty flags mean that no signal is expected at all. Values are compared as they are
        // held, not as they were passed: position 150 is held as 100, which differs from the
        // default 50 and is announced, while speed 110 rounds to the default 100 and is not.
        CSettings::Changes announced;
    } cases[] = {
        { "NothingChanged", [](CSettings &) {}, {} },
        { "SameValueAgain", [](CSettings &s) { s.SetVertPos(s.GetVertPos()); }, {} },
        { "VertPos", [](CSettings &s) { s.SetVertPos(10); }, Change::VertPos },
        { "VertPosOutOfRangeKeptInRange", [](CSettings &s) { s.SetVertPos(150); },
            Change::VertPos },
        { "Screen", [](CSettings &s) { s.SetScreen("HDMI-1"); }, Change::Screen },
        { "KeywordRule", [](CSettings &s) { s.SetKeywordColorsText("news=#ff0000"); },
            Change::KeywordColors },
        { "ListChosen",
            [](CSettings &s) {
                s.SetTimelines({ true, false, { "7" } });
            },
            Change::Timelines },
        { "MentionsChosen",
            [](CSettings &s) {
                s.SetTimelines({ true, true, {} });
            },
            Change::Timelines },
        { "AccountName", [](CSettings &s) { s.SetScreenName("bob"); }, Change::Account },
        { "FontFamily", [](CSettings &s) { s.SetBandFont({ "Serif", 27, 2 }); },
            Change::BandFont },
        { "FontSize", [](CSettings &s) { s.SetBandFont({ CBandFont::DefaultFamily(), 30, 2 }); },
            Change::BandFont },
        { "Outline", [](CSettings &s) { s.SetBandFont({ CBandFont::DefaultFamily(), 27, 0 }); },
            Change::BandFont },
        { "SameFont", [](CSettings &s) { s.SetBandFont(CBandFont()); }, {} },
        { "Speed", [](CSettings &s) { s.SetSpeed(200); }, Change::Speed },
        { "SpeedRoundedToTheSame", [](CSettings &s) { s.SetSpeed(110); }, {} },
        { "MuteRule", [](CSettings &s) { s.SetMuteRulesText("@bob"); }, Change::MuteRules },
        { "PauseKey", [](CSettings &s) { s.SetBandKeys({ "Ctrl+Alt+P", {} }); },
            Change::BandKeys },
        { "HideKey", [](CSettings &s) { s.SetBandKeys({ {}, "Pause" }); }, Change::BandKeys },
        { "TokenAndPosition",
            [](CSettings &s) {
                // Two values changed before one save give a single signal with both flags, and a
                // new token counts as an account change even when the name stays the same.
                s.SetOAuthToken("other-token");
                s.SetVertPos(0);
            },
            Change::Account | Change::VertPos },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The file left by the case before would give both objects different starting values.
        QFile::remove(path);
        CSettings saver(path);
        // Created before the save, so it holds the defaults and meets the change only when it
        // reloads.
        CSettings reader(path);
        QList<CSettings::Changes> saved;
        QList<CSettings::Changes> reloaded;
        // Without a context object the lambda is called directly in the emitting thread, so the
        // list is complete when Serialize returns.
        QObject::connect(
            &saver, &CSettings::Changed, [&](CSettings::Changes changes) { saved << changes; });
        QObject::connect(
            &reader, &CSettings::Changed, [&](CSettings::Changes changes) { reloaded << changes; });

        c.change(saver);
        // Setters alone stay silent; the news waits for the save.
        EXPECT_TRUE(saved.isEmpty()) << "announced before the save";
        saver.Serialize(true);
        reader.Serialize(false);
        // Comparing whole lists also fails on a signal sent twice or one sent with no flags.
        const QList<CSettings::Changes> expected
            = c.announced ? QList { c.announced } : QList<CSettings::Changes>();
        EXPECT_EQ(saved, expected);
        EXPECT_EQ(reloaded, expected);

        // Said once: the same values saved or read again are no news.
        saver.Serialize(true);
        reader.Serialize(false);
        EXPECT_EQ(saved, expected);
        EXPECT_EQ(reloaded, expected);
    }
}

TEST_F(SettingsTest, AnnouncementComesAfterTheLockIsReleased)
{
    CSettings settings(path);
    std::atomic<bool> readElsewhere { false };
    // This runs in the saving thread, while Serialize is still on the stack.
    QObject::connect(&settings, &CSettings::Changed, [&] {
        // Another thread reading the settings from the announcement must not wait for the save.
        std::thread reader([&] {
            // The read has to come from another thread. The lock is recursive, so a getter called
            // here directly would succeed even with the lock still held.
            settings.GetVertPos();
            readElsewhere = true;
        });
        // If the lock were still held, this join would never return: the test would hang instead
        // of reporting a failed check.
        reader.join();
    });
    settings.SetVertPos(5);
    settings.Serialize(true);
    // Also proves that the signal was sent, since only its handler sets the flag.
    EXPECT_TRUE(readElsewhere);
}
