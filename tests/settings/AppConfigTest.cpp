// SPDX-License-Identifier: MIT
#include "platform/Sealer.h"
#include "settings/AppConfig.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "QtPrinters.h"
#include "ScopedConfigHome.h"
#include "ScopedEnvironment.h"
#include "ScopedUserFileAccess.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

namespace {

// The variables cleared around each fixture test. One that Load reads but that is absent here
// could carry a value from the developer's shell into the results.
const char *const EnvironmentNames[] = {
    "CORVANE_API_BASE",
    "CORVANE_API_VERSION",
    "CORVANE_CONSUMER_KEY",
    "CORVANE_CONSUMER_SECRET",
    "CORVANE_PLC_DIRECTORY",
};

// GoogleTest builds a new fixture for each test, so each has its own folder. m_strPath merely
// names a file in it: nothing exists there until WriteConf or Save creates it, and a test for a
// missing file relies on that.
class AppConfigTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The environment overrides the file, so a variable left set would change what a test
        // reads from its own file.
        for (const char *name : EnvironmentNames)
            qunsetenv(name);
        // A failed ASSERT in SetUp keeps the test body from running, so no test works with an
        // unusable folder.
        ASSERT_TRUE(m_dir.isValid());
        m_strPath = m_dir.filePath(QStringLiteral("corvane.conf"));
    }
    void TearDown() override
    {
        // Environment variables belong to the whole process and would outlive the fixture,
        // reaching the tests that follow.
        for (const char *name : EnvironmentNames)
            qunsetenv(name);
    }

    // Replaces the whole file. It is flushed and closed when file goes out of scope, so a Load
    // right after the call sees the content. A failing ASSERT leaves just this helper; the calling
    // test goes on.
    void WriteConf(const QByteArray &content)
    {
        QFile file(m_strPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(content), content.size());
    }

    QTemporaryDir m_dir;
    QString m_strPath;
};

// Several parsing rules in one text: a comment, a blank line, spaces around '=', a CRLF ending and
// a value with '=' in it. The split is at the first '=' and the value is trimmed, so the secret is
// "csecret=with=equals". The '/' at the end of the base is dropped.
const QByteArray CompleteConf = "# test service\n"
                                "api_base = http://127.0.0.1:8080/\n"
                                "consumer_key=ckey0123456789abcdefgh\n"
                                "\n"
                                "consumer_secret= csecret=with=equals \r\n";

TEST_F(AppConfigTest, ReadsFileAndEnvironment)
{
    struct CCase
    {
        const char *m_pName;
        const char *m_pConf; // null: no file at all
        // Set on top of the file for one row. An empty value differs from an absent entry: an
        // empty key leaves the file's key in force, while an empty API version replaces the file's
        // or the default one.
        std::map<std::string, QByteArray> m_environment;
        CAppConfig::Error m_nError;
        // The fields from here on have defaults so that a row expecting an error can stop after
        // m_nError.
        std::string m_strApiBase {};
        std::string m_strKey {};
        std::string m_strSecret {};
        // The version that applies when neither the file nor the environment names one. An empty
        // version is a setting of its own and means that paths get no version segment.
        std::string m_strVersion = "1";
        std::string m_strKind = "twitter";
    };
    // Some rows fix which check comes first. "kind=myspace" is reported as BadKind although the
    // key and secret are missing too. With kind=mastodon the version "1/x" is no error, because
    // that kind does not use the version and reads back an empty one.
    const CCase cases[] = {
        { "complete file", CompleteConf.constData(), {}, CAppConfig::Error::None,
            "http://127.0.0.1:8080", "ckey0123456789abcdefgh", "csecret=with=equals" },
        { "environment overrides file", CompleteConf.constData(),
            { { "CORVANE_API_BASE", "https://api.example.test" },
                { "CORVANE_CONSUMER_KEY", "envkey" }, { "CORVANE_CONSUMER_SECRET", "envsecret" } },
            CAppConfig::Error::None, "https://api.example.test", "envkey", "envsecret" },
        { "empty environment value leaves the file's", CompleteConf.constData(),
            { { "CORVANE_CONSUMER_KEY", "" } }, CAppConfig::Error::None, "http://127.0.0.1:8080",
            "ckey0123456789abcdefgh", "csecret=with=equals" },
        { "environment alone without a file", nullptr,
            { { "CORVANE_API_BASE", "http://localhost:1234" }, { "CORVANE_CONSUMER_KEY", "k" },
                { "CORVANE_CONSUMER_SECRET", "s" } },
            CAppConfig::Error::None, "http://localhost:1234", "k", "s" },
        { "byte order mark before the first name",
            "\xEF\xBB\xBF"
            "api_base=http://h\nconsumer_key=k\nconsumer_secret=s\n",
            {}, CAppConfig::Error::None, "http://h", "k", "s" },
        { "no file, no environment", nullptr, {}, CAppConfig::Error::MissingApiBase },
        { "missing key", "api_base=http://h\nconsumer_secret=s\n", {},
            CAppConfig::Error::MissingConsumerKey },
        { "empty key", "api_base=http://h\nconsumer_key=\nconsumer_secret=s\n", {},
            CAppConfig::Error::MissingConsumerKey },
        { "missing secret", "api_base=http://h\nconsumer_key=k\n", {},
            CAppConfig::Error::MissingConsumerSecret },
        { "secret only in the environment", "api_base=http://h\nconsumer_key=k\n",
            { { "CORVANE_CONSUMER_SECRET", "s" } }, CAppConfig::Error::None, "http://h", "k", "s" },
        { "line without '='", "api_base=http://h\nconsumer_key k\n", {},
            CAppConfig::Error::BadLine },
        { "unknown names ignored",
            "api_base=http://h\ncolour=red\nconsumer_key=k\n"
            "consumer_secret=s\n",
            {}, CAppConfig::Error::None, "http://h", "k", "s" },
        { "api base with a path, trailing '/' dropped",
            "api_base=https://Example.Social/api/\nconsumer_key=k\nconsumer_secret=s\n", {},
            CAppConfig::Error::None, "https://example.social/api", "k", "s" },
        { "api base with a deeper escaped path",
            "api_base=http://h:8080/a%20b/api\nconsumer_key=k\nconsumer_secret=s\n", {},
            CAppConfig::Error::None, "http://h:8080/a%20b/api", "k", "s" },
        { "api base with an empty segment", "api_base=http://h//api\nconsumer_key=k\n"
            "consumer_secret=s\n", {}, CAppConfig::Error::BadApiBase },
        { "api base with a dot segment", "api_base=http://h/api/../x\nconsumer_key=k\n"
            "consumer_secret=s\n", {}, CAppConfig::Error::BadApiBase },
        { "api base with a query",
            "api_base=http://h/?a=b\nconsumer_key=k\n"
            "consumer_secret=s\n",
            {}, CAppConfig::Error::BadApiBase },
        { "api base with a fragment", "api_base=http://h/api#x\nconsumer_key=k\n"
            "consumer_secret=s\n", {}, CAppConfig::Error::BadApiBase },
        { "api base with a user", "api_base=http://u@h/api\nconsumer_key=k\n"
            "consumer_secret=s\n", {}, CAppConfig::Error::BadApiBase },
        { "api base of another scheme", "api_base=ftp://h\nconsumer_key=k\nconsumer_secret=s\n", {},
            CAppConfig::Error::BadApiBase },
        { "api base without a host", "api_base=http://\nconsumer_key=k\nconsumer_secret=s\n", {},
            CAppConfig::Error::BadApiBase },
        { "api base with a bad port",
            "api_base=http://h:99999\nconsumer_key=k\n"
            "consumer_secret=s\n",
            {}, CAppConfig::Error::BadApiBase },
        { "api base with https and port",
            "api_base=HTTPS://Api.Example.Test:8443\n"
            "consumer_key=k\nconsumer_secret=s\n",
            {}, CAppConfig::Error::None, "https://api.example.test:8443", "k", "s" },
        { "empty version: no segment",
            "api_base=http://h/api\napi_version=\nconsumer_key=k\nconsumer_secret=s\n", {},
            CAppConfig::Error::None, "http://h/api", "k", "s", "" },
        { "version from the file", "api_base=http://h\napi_version=1.1\nconsumer_key=k\n"
            "consumer_secret=s\n", {}, CAppConfig::Error::None, "http://h", "k", "s", "1.1" },
        { "environment set but empty: no segment", CompleteConf.constData(),
            { { "CORVANE_API_VERSION", "" } }, CAppConfig::Error::None, "http://127.0.0.1:8080",
            "ckey0123456789abcdefgh", "csecret=with=equals", "" },
        { "environment version overrides the file's",
            "api_base=http://h\napi_version=\nconsumer_key=k\nconsumer_secret=s\n",
            { { "CORVANE_API_VERSION", "2" } }, CAppConfig::Error::None, "http://h", "k", "s",
            "2" },
        { "version with a '/'", "api_base=http://h\napi_version=1/x\nconsumer_key=k\n"
            "consumer_secret=s\n", {}, CAppConfig::Error::BadApiVersion },
        { "version '..'", "api_base=http://h\napi_version=..\nconsumer_key=k\n"
            "consumer_secret=s\n", {}, CAppConfig::Error::BadApiVersion },
        { "kind named as the default", "kind = twitter\napi_base=http://h\nconsumer_key=k\n"
            "consumer_secret=s\n", {}, CAppConfig::Error::None, "http://h", "k", "s", "1",
            "twitter" },
        { "a Mastodon-API server's paths carry no version segment",
            "kind=mastodon\napi_base=https://example.social/\napi_version=1\nconsumer_key=k\n"
            "consumer_secret=s\n", {}, CAppConfig::Error::None, "https://example.social", "k",
            "s", "", "mastodon" },
        { "a Mastodon-API server with a version no API v1 server takes",
            "kind=mastodon\napi_base=https://example.social\napi_version=1/x\nconsumer_key=k\n"
            "consumer_secret=s\n", {}, CAppConfig::Error::None, "https://example.social", "k",
            "s", "", "mastodon" },
        { "kind written in capitals", "kind=Mastodon\napi_base=http://h\nconsumer_key=k\n"
            "consumer_secret=s\n", {}, CAppConfig::Error::BadKind },
        { "kind left empty", "kind=\napi_base=http://h\nconsumer_key=k\nconsumer_secret=s\n",
            {}, CAppConfig::Error::BadKind },
        { "kind of no server the program speaks to", "kind=myspace\napi_base=http://h\n", {},
            CAppConfig::Error::BadKind },
        { "api base without a scheme is https", "kind=mastodon\napi_base=Mastodon.Social\n"
            "consumer_key=k\nconsumer_secret=s\n", {}, CAppConfig::Error::None,
            "https://mastodon.social", "k", "s", "", "mastodon" },
    };
    for (const CCase &c : cases) {
        SCOPED_TRACE(c.m_pName);
        // The rows share one path, so the file of the row before has to go; otherwise a row with a
        // null m_pConf would read it.
        QFile::remove(m_strPath);
        if (c.m_pConf)
            WriteConf(c.m_pConf);
        // Clears what the previous row set; SetUp does this just once for the whole table.
        for (const char *name : EnvironmentNames)
            qunsetenv(name);
        // On Unix qputenv with an empty value leaves the variable set but empty, which the row
        // "environment set but empty" depends on.
        for (const auto &[name, value] : c.m_environment)
            qputenv(name.c_str(), value);

        CAppConfig config;
        EXPECT_EQ(config.Load(m_strPath), c.m_nError == CAppConfig::Error::None);
        EXPECT_EQ(config.GetError(), c.m_nError);
        // The settings are compared for successful loads alone; after an error the rows promise
        // nothing about them beyond an error text.
        if (c.m_nError == CAppConfig::Error::None) {
            EXPECT_EQ(config.GetApiBase(), c.m_strApiBase);
            EXPECT_EQ(config.GetConsumerKey(), c.m_strKey);
            EXPECT_EQ(config.GetConsumerSecret(), c.m_strSecret);
            EXPECT_EQ(config.GetApiVersion(), c.m_strVersion);
            EXPECT_EQ(config.GetKind(), c.m_strKind);
            EXPECT_TRUE(config.GetErrorText().isEmpty());
        } else {
            EXPECT_FALSE(config.GetErrorText().isEmpty());
        }
    }
}

TEST_F(AppConfigTest, ErrorTextNamesTheSettingButNeverAValue)
{
    // The missing secret is the one fault here. The key is valid and easy to recognise, so it
    // would show if the message quoted settings that had been read.
    WriteConf("api_base=http://h\nconsumer_key=visiblekey\n");
    CAppConfig config;
    ASSERT_FALSE(config.Load(m_strPath));
    const QString text = config.GetErrorText();
    EXPECT_TRUE(text.contains(QLatin1String("CORVANE_CONSUMER_SECRET")));
    EXPECT_TRUE(text.contains(QLatin1String("consumer_secret")));
    EXPECT_FALSE(text.contains(QLatin1String("visiblekey")));
}

TEST_F(AppConfigTest, BadKindNamesTheFileAndTheLineButNeverTheValue)
{
    // The other settings are complete, so the error can come from nothing but the kind. Its value
    // contains the word "kind", hence the separate check below that the full value does not
    // appear.
    WriteConf("kind=secretkind\napi_base=http://h\nconsumer_key=k\nconsumer_secret=s\n");
    CAppConfig config;
    ASSERT_FALSE(config.Load(m_strPath));
    EXPECT_EQ(config.GetError(), CAppConfig::Error::BadKind);
    const QString text = config.GetErrorText();
    EXPECT_TRUE(text.contains(m_strPath)) << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("kind"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QLatin1String("secretkind"))) << text.toStdString();
}

TEST(AppConfigAddressTest, AddressesAreTakenAsPeopleTypeThem)
{
    const struct
    {
        const char *name;
        const char *typed;
        // Empty: not an address.
        const char *root;
    } cases[] = {
        { "a host name alone is https", "mastodon.social", "https://mastodon.social" },
        { "a trailing '/' goes", "https://example.social/", "https://example.social" },
        { "upper case host", "HTTPS://Example.Social", "https://example.social" },
        { "a port without a scheme", "localhost:8443", "https://localhost:8443" },
        { "http stays http", "http://127.0.0.1:8080/", "http://127.0.0.1:8080" },
        { "a path without a scheme", "example.social/gnusocial/", "https://example.social/gnusocial" },
        { "a non-ASCII host", "bücher.example", "https://xn--bcher-kva.example" },
        { "another scheme", "ftp://example.social", "" },
        { "a scheme without a host", "https://", "" },
        { "a query", "example.social/?x=1", "" },
        { "a user", "user@example.social", "" },
        { "blank", "", "" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<std::string> root = CAppConfig::NormalizeAddress(c.typed);
        // Refusal is nullopt; value_or turns it into the empty string the table uses for "not an
        // address".
        EXPECT_EQ(root.value_or(std::string()), c.root);
        // The configuration takes a typed address by the same rules.
        CAppConfig config;
        // *c.root is the first character of the expected address and is zero for an empty one, so
        // Assign has to succeed exactly in the rows that expect an address.
        EXPECT_EQ(config.Assign(c.typed, "", "k", "s", CAppConfig::KindMastodon), *c.root != 0);
        if (*c.root != 0) {
            EXPECT_EQ(config.GetApiBase(), c.root);
        }
    }
}

TEST_F(AppConfigTest, UnreadableFileIsAnError)
{
    // A folder in the file's place cannot be read as a file, even by root.
    QDir().mkpath(m_strPath);
    // The environment supplies a complete configuration, which would be enough if the file were
    // merely absent. Load must still fail, so that a file that is there but cannot be read is not
    // passed over in silence.
    qputenv("CORVANE_API_BASE", "http://h");
    qputenv("CORVANE_CONSUMER_KEY", "k");
    qputenv("CORVANE_CONSUMER_SECRET", "s");
    CAppConfig config;
    EXPECT_FALSE(config.Load(m_strPath));
    EXPECT_EQ(config.GetError(), CAppConfig::Error::Unreadable);
}

TEST_F(AppConfigTest, BadBasesAreRefusedWithTheClearText)
{
    // A user, another scheme, a query and an empty path segment. One message serves these four, so
    // it lists what an address may contain instead of naming the single fault.
    for (const char *base : { "https://user@example.social/api", "ftp://example.social/api",
                              "https://example.social/api?x=1", "https://example.social//api" }) {
        SCOPED_TRACE(base);
        CAppConfig config;
        EXPECT_FALSE(config.Assign(base, "", "k", "s"));
        EXPECT_EQ(config.GetError(), CAppConfig::Error::BadApiBase);
        EXPECT_EQ(config.GetErrorText(),
                  QString::fromUtf8("API の URL が正しくありません。http:// か https:// で始まり、"
                                    "ホスト名と、必要ならポート番号とパス (例: "
                                    "https://example.social/api) だけを書いてください。"));
    }
}

TEST_F(AppConfigTest, SavedFileIsPrivateKeepsOtherLinesAndSealsTheSecret)
{
    // Must live from Save to the first Load: the secret sealed under this configuration home can
    // be opened there, and no longer once otherUser takes its place.
    ScopedConfigHome home;
    // Two api_base lines and a setting the program does not know. Save has to rewrite the first
    // api_base where it stands, drop the second and keep the comment and the unknown line.
    WriteConf("# my server\napi_base=http://old\ncolour=red\napi_base=http://older\n");
    CAppConfig config;
    ASSERT_TRUE(config.Assign(" https://example.social/api/ ", "", "ckey", "csecret"));
    ASSERT_EQ(config.Save(m_strPath), CAppConfig::SaveResult::Saved);

    QFile file(m_strPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    // Seven lines and the empty piece after the last '\n'. ASSERT, because the entries are indexed
    // below.
    ASSERT_EQ(lines.size(), 8);
    EXPECT_EQ(lines[0], "# my server");
    EXPECT_EQ(lines[1], "api_base=https://example.social/api");
    EXPECT_EQ(lines[2], "colour=red");
    EXPECT_EQ(lines[3], "kind=twitter");
    // An empty version is written out and not omitted, since a file without the line would be
    // loaded with version "1".
    EXPECT_EQ(lines[4], "api_version=");
    EXPECT_EQ(lines[5], "consumer_key=ckey");
    // The mark at the front shows that the value is sealed; a secret without it is accepted as
    // plain text, as in CompleteConf.
    EXPECT_TRUE(lines[6].startsWith("consumer_secret=" + CSealer::Mark().toUtf8()));
    EXPECT_FALSE(lines[6].contains("csecret"));
    EXPECT_EQ(lines[7], "");
    // Qt reports the owner's rights and the current user's rights separately. The mask 0x7777
    // covers owner, user, group and others, and mode 0600 gives 0x6600: read and write for the
    // first two, nothing for the rest.
    EXPECT_EQ(QFileInfo(m_strPath).permissions() & 0x7777,
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser
                  | QFileDevice::WriteUser);

    // A fresh object, so the values can come from nothing but the saved file.
    CAppConfig loaded;
    ASSERT_TRUE(loaded.Load(m_strPath)) << loaded.GetErrorText().toStdString();
    EXPECT_EQ(loaded.GetApiBase(), "https://example.social/api");
    EXPECT_EQ(loaded.GetApiVersion(), "");
    EXPECT_EQ(loaded.GetConsumerKey(), "ckey");
    EXPECT_EQ(loaded.GetConsumerSecret(), "csecret");

    // Another user's key cannot open it: a clear error, not a wrong secret.
    ScopedConfigHome otherUser;
    // loaded still holds "csecret" from the Load before, so the empty secret checked below also
    // shows that a failed Load does not leave the old one behind.
    EXPECT_FALSE(loaded.Load(m_strPath));
    EXPECT_EQ(loaded.GetError(), CAppConfig::Error::SealedSecretUnreadable);
    EXPECT_TRUE(loaded.GetConsumerSecret().empty());
}

TEST_F(AppConfigTest, KindIsSavedAndASegmentTheKindDoesNotUseGoes)
{
    ScopedConfigHome home;
    const struct
    {
        const char *name;
        const char *kind;
        const char *version;
        // The start of the file up to the key. The sealed secret follows and is checked by loading
        // it back instead of by its text.
        QByteArray expected;
    } cases[] = {
        { "Mastodon API over API v1", CAppConfig::KindMastodon, "1",
            "# mine\nkind=mastodon\napi_base=https://example.social\ncolour=red\n"
            "consumer_key=client-id\n" },
        { "API v1 over Mastodon API", CAppConfig::KindTwitter, "",
            "# mine\nkind=twitter\napi_base=https://example.social\napi_version=\ncolour=red\n"
            "consumer_key=client-id\n" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Both rows start from a file with a version line. For the Mastodon API the line has to
        // disappear; for API v1 it stays in its place and becomes "api_version=".
        WriteConf("# mine\nkind=twitter\napi_base=http://old\napi_version=1\ncolour=red\n");
        CAppConfig config;
        ASSERT_TRUE(config.Assign("example.social/", c.version, "client-id", "client-secret",
            c.kind));
        ASSERT_EQ(config.Save(m_strPath), CAppConfig::SaveResult::Saved);
        QFile file(m_strPath);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray written = file.readAll();
        EXPECT_TRUE(written.startsWith(c.expected)) << written.toStdString();
        EXPECT_FALSE(written.contains("client-secret"));

        CAppConfig loaded;
        ASSERT_TRUE(loaded.Load(m_strPath)) << loaded.GetErrorText().toStdString();
        EXPECT_EQ(loaded.GetKind(), c.kind);
        // The same for both rows: one kind has no version segment, and the other was given an
        // empty version.
        EXPECT_EQ(loaded.GetRestBase(), "https://example.social");
        EXPECT_EQ(loaded.GetConsumerKey(), "client-id");
        EXPECT_EQ(loaded.GetConsumerSecret(), "client-secret");
    }
}

TEST_F(AppConfigTest, BlueskyKeepsItsEntrywayAndReadsThePlcDirectoryFromFileOrEnvironment)
{
    ScopedConfigHome home;
    const struct
    {
        const char *name;
        QByteArray file;
        // Null in the rows where the file or the default has to decide.
        const char *environment;
        const char *entryway;
        const char *plcDirectory;
    } cases[] = {
        { "defaults", "kind=bluesky\napi_base=https://pds.example.com\n", nullptr,
          "https://bsky.social", "https://plc.directory" },
        { "from the file", "kind=bluesky\napi_base=https://pds.example.com\n"
                           "entryway = https://pds.example.com/\nplc_directory=127.0.0.1:9000\n",
          nullptr, "https://pds.example.com", "https://127.0.0.1:9000" },
        { "the environment over the file", "plc_directory=https://plc.example.com\n",
          "http://127.0.0.1:9001/", "https://bsky.social", "http://127.0.0.1:9001" },
        { "no address at all", "entryway=ftp://x\nplc_directory=ftp://y\n", nullptr, "", "" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnvironment environment({ { "CORVANE_PLC_DIRECTORY", c.environment } });
        WriteConf(c.file);
        CAppConfig config;
        // The result is not checked. The last two rows have no api_base, and the two addresses
        // must be filled in even so.
        config.Load(m_strPath);
        EXPECT_EQ(config.GetEntryway(), c.entryway);
        EXPECT_EQ(config.GetPlcDirectory(), c.plcDirectory);
    }

    // The entryway is written for the next sign-in; the directory is the user's line alone.
    WriteConf("plc_directory=http://127.0.0.1:9000\n");
    CAppConfig config;
    // Key and secret are empty and both this call and the Load below succeed, so a Bluesky server
    // needs neither.
    ASSERT_TRUE(config.Assign("https://pds.example.com", "", "", "", CAppConfig::KindBluesky));
    config.SetEntryway("pds.example.com");
    // Save must not pass this on to the file: the directory loaded below is still the one from the
    // user's line.
    config.SetPlcDirectory("https://elsewhere.example.com");
    ASSERT_EQ(config.Save(m_strPath), CAppConfig::SaveResult::Saved);
    CAppConfig loaded;
    ASSERT_TRUE(loaded.Load(m_strPath)) << loaded.GetErrorText().toStdString();
    EXPECT_EQ(loaded.GetKind(), CAppConfig::KindBluesky);
    EXPECT_EQ(loaded.GetApiBase(), "https://pds.example.com");
    EXPECT_EQ(loaded.GetEntryway(), "https://pds.example.com");
    EXPECT_EQ(loaded.GetPlcDirectory(), "http://127.0.0.1:9000");
}

TEST_F(AppConfigTest, NothingIsWrittenWhereNoFileCanBe)
{
    ScopedConfigHome home;
    CAppConfig config;
    ASSERT_TRUE(config.Assign("http://h", "1", "k", "s"));
    // The folder "missing" does not exist. Save neither creates it nor fails silently; the caller
    // learns of it through NotWritten.
    EXPECT_EQ(config.Save(m_dir.filePath(QStringLiteral("missing/corvane.conf"))),
              CAppConfig::SaveResult::NotWritten);
}

TEST_F(AppConfigTest, LinkedFileIsWrittenThroughAndAnUnreadableOneIsLeftAlone)
{
    ScopedConfigHome home;
    CAppConfig config;
    ASSERT_TRUE(config.Assign("https://example.social/api", "", "ckey", "csecret"));

    // A dotfiles folder holds the file; the configuration folder links to it.
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("dotfiles")));
    const QString kept = m_dir.filePath(QStringLiteral("dotfiles/corvane.conf"));
    {
        // The inner block closes the file, so its line is on disk before Save reads it through the
        // link.
        QFile file(kept);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("colour=red\n");
    }
    ASSERT_TRUE(QFile::link(kept, m_strPath));
    ASSERT_EQ(config.Save(m_strPath), CAppConfig::SaveResult::Saved);
    // Putting a new file in the place of m_strPath would turn the link into a plain file and leave
    // the one in dotfiles with its old content. Both have to hold: the link is still a link, and
    // its target has the new lines.
    EXPECT_TRUE(QFileInfo(m_strPath).isSymLink());
    QFile target(kept);
    ASSERT_TRUE(target.open(QIODevice::ReadOnly));
    const QByteArray written = target.readAll();
    EXPECT_TRUE(written.startsWith("colour=red\nkind=twitter\napi_base=https://example.social/api\n"))
        << written.toStdString();
    target.close();

    // A file the user cannot read keeps its lines: nothing is written over it.
    ASSERT_TRUE(QFile::remove(m_strPath));
    WriteConf("# mine\ncolour=blue\n");
    // The owner may write but not read. Save could therefore overwrite the file, but not keep the
    // lines it does not know, and has to stop before writing.
    ASSERT_TRUE(QFile::setPermissions(m_strPath, QFileDevice::WriteOwner));
    {
        // Permission bits do not stop root from reading, so the call is made only while asUser is
        // alive.
        ScopedUserFileAccess asUser;
        EXPECT_EQ(config.Save(m_strPath), CAppConfig::SaveResult::Unreadable);
    }
    // Reading is allowed again so that the test itself can compare the content.
    ASSERT_TRUE(QFile::setPermissions(m_strPath, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    QFile unreadable(m_strPath);
    ASSERT_TRUE(unreadable.open(QIODevice::ReadOnly));
    EXPECT_EQ(unreadable.readAll(), "# mine\ncolour=blue\n");
}

TEST(AppConfigPathTest, LookupOrderEndsWithTheFileTheUserShouldCreate)
{
    QTemporaryDir temp;
    const QString user = temp.filePath("home/corvane/corvane.conf");
    const QString first = temp.filePath("sys1/corvane/corvane.conf");
    const QString second = temp.filePath("sys2/corvane/corvane.conf");
    const QString chosen = temp.filePath("chosen.conf");
    // existing lists the files created for a row. expected is where settings are read from and
    // saved is where they are written. The two differ when a file in a system folder is found,
    // because saving goes to the user's own file, which comes before it at the next start.
    struct Case
    {
        const char *name;
        QStringList existing;
        const char *corvaneConf;
        QString expected;
        // Where the server settings go: a file the next start reads first.
        QString saved;
    } cases[] = {
        { "nothing anywhere: the user's own file", {}, nullptr, user, user },
        { "the user's file before the system's", { user, first }, nullptr, user, user },
        { "the system folders in their order", { first, second }, nullptr, first, user },
        { "a later system folder", { second }, nullptr, second, user },
        { "CORVANE_CONF first, even when missing", { user }, "chosen.conf", chosen, chosen },
    };
    // XDG_CONFIG_DIRS is a list separated by ':' whose order is its precedence, so sys1 has to win
    // over sys2. Setting it also keeps a configuration installed on the test machine out of the
    // lookup.
    const QByteArray sys = (temp.filePath("sys1") + ":" + temp.filePath("sys2")).toLocal8Bit();
    const QByteArray home = temp.filePath("home").toLocal8Bit();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A named variable, because the environment list below takes a bare pointer into it and a
        // temporary would be gone by then.
        const QByteArray conf = c.corvaneConf ? temp.filePath(c.corvaneConf).toLocal8Bit()
                                              : QByteArray();
        ScopedEnvironment environment({ { "XDG_CONFIG_HOME", home.constData() },
                                        { "XDG_CONFIG_DIRS", sys.constData() },
                                        { "CORVANE_CONF", c.corvaneConf ? conf.constData()
                                                                        : nullptr } });
        // Empty files are enough, since the lookup depends on existence and not on content. The
        // temporary QFile closes again at the end of its statement.
        for (const QString &path : c.existing) {
            QDir().mkpath(QFileInfo(path).path());
            QFile(path).open(QIODevice::WriteOnly);
        }
        // The same in each row, even when CORVANE_CONF points elsewhere; that variable affects
        // DefaultPath and SavePath but not this one.
        EXPECT_EQ(CAppConfig::UserPath(), user);
        EXPECT_EQ(CAppConfig::DefaultPath(), c.expected);
        EXPECT_EQ(CAppConfig::SavePath(), c.saved);
        // The temporary folder serves the whole table, so a file left here would be found by the
        // next row.
        for (const QString &path : c.existing)
            QFile::remove(path);
    }
}

TEST(AppConfigPathTest, WithNoFileTheErrorNamesTheUsersFile)
{
    QTemporaryDir temp;
    const QByteArray home = temp.path().toLocal8Bit();
    // Both lookup places point to an empty folder and CORVANE_CONF is unset, so no file can be
    // found. The API base is unset too, as a value from the shell would lead to a different error.
    ScopedEnvironment environment({ { "XDG_CONFIG_HOME", home.constData() },
                                    { "XDG_CONFIG_DIRS", home.constData() },
                                    { "CORVANE_CONF", nullptr },
                                    { "CORVANE_API_BASE", nullptr } });
    CAppConfig config;
    // Without an argument Load looks for the file itself. A missing file is no error as such, so
    // what gets reported is the first setting that is lacking.
    EXPECT_FALSE(config.Load());
    EXPECT_EQ(config.GetError(), CAppConfig::Error::MissingApiBase);
    // The message has to name the path where the user can create the file, although nothing exists
    // there yet.
    EXPECT_TRUE(config.GetErrorText().contains(temp.path() + "/corvane/corvane.conf"))
        << config.GetErrorText().toStdString();
}

} // namespace
