// SPDX-License-Identifier: MIT
#include "account/Authorization.h"
#include "app/Controller.h"
#include "account/ServerChange.h"
#include "platform/Keyring.h"
#include "settings/AppConfig.h"
#include "settings/AppConfigStore.h"
#include "settings/Settings.h"
#include "settings/TokenStore.h"
#include "TokenStoreFixture.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>

#include <gtest/gtest.h>

// Runs on a private session bus with an unlocked GNOME keyring (run-with-keyring).
namespace {

// Runs the token store, the settings and the keyring wrapper against a real Secret Service and
// checks where an account's token and secret end up. A test typically prepares the ini file and
// the keyring entry, loads through a fresh CSettings, then compares the pair in memory, in the
// keyring and in the file. The D-Bus helpers lock and unlock the login collection behind the
// program's back. Entries live in the service and not in the settings objects, so the loops over
// cases remove them explicitly.
const TokenStoreFixture::Pair FileAccount { QStringLiteral("1111111-file-token"),
                                            QStringLiteral("file-secret") };
// Differs from FileAccount in both halves, so a comparison shows which place a loaded pair came
// from, and a mix of the two would match neither.
const TokenStoreFixture::Pair KeyringAccount { QStringLiteral("2222222-keyring-token"),
                                               QStringLiteral("keyring-secret") };

// A secret as the Secret Service carries it: session, parameters, value, content type.
struct CServiceSecret
{
    QDBusObjectPath m_session;
    QByteArray m_parameters;
    QByteArray m_value;
    QString m_strContentType;
};

// The order of the fields is the wire format: it gives the D-Bus signature (oayays), and
// reordering them would change what the service receives. The reading operator must follow the
// same order.
QDBusArgument &operator<<(QDBusArgument &argument, const CServiceSecret &secret)
{
    argument.beginStructure();
    argument << secret.m_session << secret.m_parameters << secret.m_value
             << secret.m_strContentType;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, CServiceSecret &secret)
{
    argument.beginStructure();
    argument >> secret.m_session >> secret.m_parameters >> secret.m_value
        >> secret.m_strContentType;
    argument.endStructure();
    return argument;
}

} // namespace

// Lets QVariant hold the struct. The macro has to stand at global scope, so the unnamed namespace
// is closed before it and opened again after it.
Q_DECLARE_METATYPE(CServiceSecret)

namespace {

const QDBusObjectPath LoginCollection(QStringLiteral("/org/freedesktop/secrets/collection/login"));

class KeyringTest : public TokenStoreFixture
{
protected:
    // Locks the keyring as a screen lock does: it then shows no entry and keeps every one.
    static bool LockKeyring()
    {
        const QDBusMessage reply =
            CallKeyring(QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("Lock"),
                        { QVariant::fromValue(QList<QDBusObjectPath> { LoginCollection }) });
        return reply.type() == QDBusMessage::ReplyMessage;
    }
    // Unlocks it with its password as logging in does, without a prompt.
    static bool UnlockKeyring()
    {
        qDBusRegisterMetaType<CServiceSecret>();
        // A plain session exchanges no keys, but the method still declares its input as a variant.
        // QDBusVariant wraps the string that way; a bare string would go out with another
        // signature.
        const QDBusMessage session = CallKeyring(
            QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("OpenSession"),
            { QStringLiteral("plain"), QVariant::fromValue(QDBusVariant(QString())) });
        if (session.type() != QDBusMessage::ReplyMessage || session.arguments().size() != 2)
            return false;
        const CServiceSecret password { session.arguments().at(1).value<QDBusObjectPath>(), {},
                                        qgetenv("CORVANE_TEST_KEYRING_PASSWORD"),
                                        QStringLiteral("text/plain") };
        // This interface belongs to GNOME Keyring and not to the Secret Service standard, whose
        // own Unlock may answer with a prompt that nobody could fill in during a test run.
        const QDBusMessage reply = CallKeyring(
            QStringLiteral("org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface"),
            QStringLiteral("UnlockWithMasterPassword"),
            { QVariant::fromValue(LoginCollection), QVariant::fromValue(password) });
        return reply.type() == QDBusMessage::ReplyMessage;
    }
    // A plain method call: an interface object would keep what it learnt from the keyring until
    // the end of the program.
    static QDBusMessage CallKeyring(const QString &interface, const QString &method,
                                    const QVariantList &arguments)
    {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.secrets"), QStringLiteral("/org/freedesktop/secrets"),
            interface, method);
        call.setArguments(arguments);
        // Blocks until the reply or the timeout. A failure comes back as an error message and not
        // as an exception, which is why callers compare the type with ReplyMessage.
        return QDBusConnection::sessionBus().call(call);
    }
    static CAppConfig Server(const QString &apiBase)
    {
        CAppConfig config;
        EXPECT_TRUE(config.Assign(apiBase.toStdString(), "", ConsumerKey().toStdString(),
                                  "consumer-secret"));
        return config;
    }
};

} // namespace

TEST_F(KeyringTest, KeepsReplacesAndRemovesAnEntry)
{
    const CKeyring keyring = Keyring();
    // Read on a missing entry must leave the caller's string alone; any other text after the call
    // would show that it wrote to it.
    QString value = QStringLiteral("untouched");
    EXPECT_EQ(keyring.Read(QStringLiteral("entry"), value), CKeyring::Answer::NotFound);
    EXPECT_EQ(value, QStringLiteral("untouched"));
    for (const QString &written : { QStringLiteral("first ✓"), QStringLiteral("second") }) {
        ASSERT_TRUE(keyring.Write(QStringLiteral("entry"), written));
        EXPECT_EQ(keyring.Read(QStringLiteral("entry"), value), CKeyring::Answer::Found);
        EXPECT_EQ(value, written);
    }
    EXPECT_EQ(keyring.Remove(QStringLiteral("entry")), CKeyring::Answer::Found);
    EXPECT_EQ(keyring.Read(QStringLiteral("entry"), value), CKeyring::Answer::NotFound);
    EXPECT_EQ(keyring.Remove(QStringLiteral("entry")), CKeyring::Answer::NotFound);
}

// Each case fills the file and the keyring separately, loads once, then loads again from a new
// CSettings to check the state left behind. With 1111111 in the file and 2222222 in the keyring,
// the load gives 1111111, and afterwards the keyring holds 1111111 and the file no pair.
TEST_F(KeyringTest, LoadTakesThePairFromWhereItIsNewest)
{
    struct Case
    {
        const char *name;
        std::optional<Pair> inFile;
        std::optional<Pair> inKeyring;
        Pair loaded;
    };
    const Case cases[] = {
        { "a pair in the file moves to the keyring", FileAccount, std::nullopt, FileAccount },
        { "a pair in the keyring is taken from there", std::nullopt, KeyringAccount,
          KeyringAccount },
        // Written while no keyring answered, so later than the keyring's.
        { "the file's pair replaces the keyring's", FileAccount, KeyringAccount, FileAccount },
        { "no pair anywhere", std::nullopt, std::nullopt, Pair() },
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Clears what the case before left. NotFound is fine; only Unavailable stops the test, as
        // the later checks would then mean nothing.
        ASSERT_NE(Keyring().Remove(EntryKey()), CKeyring::Answer::Unavailable);
        WriteFileAccount(testCase.inFile.value_or(Pair()), QStringLiteral("hanako_y"));
        if (testCase.inKeyring) {
            // A second settings file serves as carrier: its store puts the pair into the keyring
            // under the same entry, without touching the file under test.
            CSettings holder(m_folder.path() + QStringLiteral("/other.ini"));
            holder.SetOAuthToken(testCase.inKeyring->first);
            holder.SetOAuthTokenSecret(testCase.inKeyring->second);
            CTokenStore holderStore(holder, Keyring());
            holderStore.SetServer(ApiBase(), ConsumerKey());
            holderStore.Save();
        }

        CSettings settings(m_strPath);
        Load(settings);
        EXPECT_EQ(SettingsPair(settings), testCase.loaded);
        EXPECT_EQ(FileValue(QStringLiteral("OAuthToken")), QString());
        EXPECT_EQ(FileValue(QStringLiteral("OAuthTokenSecret")), QString());
        EXPECT_EQ(FileValue(QStringLiteral("ScreenName")), QStringLiteral("hanako_y"));
        // With no pair anywhere, the load must not create an entry, so the optional has to be
        // without a value rather than hold an empty Pair.
        const std::optional<Pair> kept = KeyringPair();
        if (testCase.loaded == Pair())
            EXPECT_FALSE(kept.has_value());
        else
            EXPECT_EQ(kept, testCase.loaded);

        // Saving the other settings (the settings dialog does) keeps the pair out of the file.
        settings.Serialize(true);
        EXPECT_EQ(FileValue(QStringLiteral("OAuthToken")), QString());
        // Stands for the next program start. The file has no pair by now, so what is loaded can
        // only come from the keyring.
        CSettings restarted(m_strPath);
        Load(restarted);
        EXPECT_EQ(SettingsPair(restarted), testCase.loaded);
    }
}

TEST_F(KeyringTest, AnOldFileWithAPlainPairMovesItToo)
{
    CIniFile file(m_strPath);
    file.WriteString(QStringLiteral("Account"), QStringLiteral("OAuthToken"), FileAccount.first,
                     false);
    file.WriteString(QStringLiteral("Account"), QStringLiteral("OAuthTokenSecret"),
                     FileAccount.second, false);

    CSettings settings(m_strPath);
    Load(settings);
    EXPECT_EQ(SettingsPair(settings), FileAccount);
    EXPECT_EQ(KeyringPair(), FileAccount);
    EXPECT_EQ(FileValue(QStringLiteral("OAuthToken")), QString());
    EXPECT_EQ(FileValue(QStringLiteral("OAuthTokenSecret")), QString());
}

// One store lives through both halves, as in a running program. It takes the pair from the
// settings object it was built on, so Save writes an entry while the pair is set and removes it
// once the pair is emptied.
TEST_F(KeyringTest, SaveAtTheEndOfAnAuthorizationKeepsOrForgetsThePair)
{
    CSettings settings(m_strPath);
    CTokenStore store(settings, Keyring());
    store.Load(ApiBase(), ConsumerKey());
    settings.SetOAuthToken(KeyringAccount.first);
    settings.SetOAuthTokenSecret(KeyringAccount.second);
    settings.SetScreenName(QStringLiteral("taro"));
    store.Save();
    EXPECT_EQ(KeyringPair(), KeyringAccount);
    EXPECT_EQ(FileValue(QStringLiteral("OAuthToken")), QString());
    EXPECT_EQ(FileValue(QStringLiteral("ScreenName")), QStringLiteral("taro"));

    // A failed authorization forgets the account everywhere.
    settings.SetOAuthToken(QString());
    settings.SetOAuthTokenSecret(QString());
    settings.SetScreenName(QString());
    store.Save();
    EXPECT_FALSE(KeyringPair().has_value());
    CSettings restarted(m_strPath);
    Load(restarted);
    EXPECT_EQ(SettingsPair(restarted), Pair());
}

// An entry's name is derived from the API base and the consumer key. Each case plants a pair under
// a foreign name and expects a load for the fixture's server neither to use it nor to copy it to
// its own entry.
TEST_F(KeyringTest, APairKeptForAnotherServerIsNeverUsed)
{
    const struct
    {
        const char *name;
        QString entry;
    } others[] = {
        { "another API base",
          CTokenStore::EntryKey(QStringLiteral("https://other.social/api"), ConsumerKey()) },
        { "another consumer key", CTokenStore::EntryKey(ApiBase(), QStringLiteral("other-key")) },
        // Written before an entry named its server: whose pair it is cannot be told.
        { "the entry of an older version", QStringLiteral("Account") },
    };
    for (const auto &other : others) {
        SCOPED_TRACE(other.name);
        ASSERT_TRUE(WriteKeyringPair(other.entry, KeyringAccount));
        WriteFileAccount(Pair(), QStringLiteral("hanako_y"));

        CSettings settings(m_strPath);
        Load(settings);
        EXPECT_EQ(SettingsPair(settings), Pair());
        EXPECT_FALSE(KeyringPair().has_value());
        // It stays for its own server.
        EXPECT_EQ(KeyringPair(other.entry), KeyringAccount);
        ASSERT_EQ(Keyring().Remove(other.entry), CKeyring::Answer::Found);
    }
}

// Each case goes through authorizing, locking, dropping the account, unlocking and restarting. The
// entry cannot be deleted while the keyring is locked, so a mark in the settings file has to carry
// the wish over to the next load.
TEST_F(KeyringTest, AnAccountClearedWhileTheKeyringIsLockedStaysForgotten)
{
    // The store below is built without a keyring argument, so the checks have to look under the
    // program's own service name.
    const CKeyring programKeyring(CTokenStore::ServiceName());
    const QString otherApiBase = QStringLiteral("https://other.social/api");
    const QString otherEntry = CTokenStore::EntryKey(otherApiBase, ConsumerKey());
    const Pair newAccount { QStringLiteral("3333333-new-token"), QStringLiteral("new-secret") };
    struct Case
    {
        const char *name;
        bool changeServer;
        // Authorized again while the keyring is still locked.
        std::optional<Pair> authorizedAgain;
    };
    const Case cases[] = {
        { "the account is cleared", false, std::nullopt },
        { "the server changes", true, std::nullopt },
        { "the account is cleared and authorized again", false, newAccount },
    };
    const QString confPath = m_folder.filePath(QStringLiteral("corvane.conf"));
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The running program, authorized, its pair in the keyring.
        CSettings &settings = CSettings::GetInstance();
        CAppConfigStore configs(Server(ApiBase()));
        CTokenStore store(settings);
        store.Load(ApiBase(), ConsumerKey());
        settings.SetOAuthToken(KeyringAccount.first);
        settings.SetOAuthTokenSecret(KeyringAccount.second);
        settings.SetScreenName(QStringLiteral("taro"));
        ASSERT_EQ(store.Save(), CSettings::SaveResult::Saved);
        ASSERT_EQ(KeyringPair(EntryKey(), programKeyring), KeyringAccount);

        ASSERT_TRUE(LockKeyring());
        if (testCase.changeServer) {
            EXPECT_EQ(ChangeServer(configs, Server(otherApiBase), confPath),
                      ServerChange::AccountCleared);
        } else {
            CAuthorization::ClearAccount();
        }
        if (testCase.authorizedAgain) {
            settings.SetOAuthToken(testCase.authorizedAgain->first);
            settings.SetOAuthTokenSecret(testCase.authorizedAgain->second);
            // The new pair does not reach the locked keyring: after unlocking, the old one is
            // still found there. It has to wait in the file for the next load, and the mark for
            // the old entry must remain beside it.
            store.Save();
        }
        // The mark names the entry, and neither the server nor the consumer key.
        const QString mark = CIniFile(settings.GetPath())
                                 .GetString(QStringLiteral("Account"),
                                            QStringLiteral("ForgottenInKeyring"), QString(), false);
        // After a server change the mark must still name the old server's entry, because that is
        // where the pair lies.
        EXPECT_EQ(mark, EntryKey());
        ASSERT_TRUE(UnlockKeyring());
        ASSERT_EQ(KeyringPair(EntryKey(), programKeyring), KeyringAccount);

        // The next start, with the keyring unlocked.
        CSettings restarted(settings.GetPath());
        // A temporary store is enough, since Load puts its result into the settings object. After
        // a server change it loads for the other API base, yet the entry it has to clear is the
        // old server's.
        CTokenStore(restarted).Load(testCase.changeServer ? otherApiBase : ApiBase(),
                                    ConsumerKey());
        const Pair loaded = testCase.authorizedAgain.value_or(Pair());
        EXPECT_EQ(SettingsPair(restarted), loaded);
        EXPECT_EQ(CController::IsAuthorized(restarted), testCase.authorizedAgain.has_value());
        // In the last case the load moves 3333333-new-token to the keyring in place of the 2222222
        // pair; in the other two the old entry is deleted.
        const std::optional<Pair> kept = KeyringPair(EntryKey(), programKeyring);
        if (testCase.authorizedAgain)
            EXPECT_EQ(kept, loaded);
        else
            EXPECT_FALSE(kept.has_value());
        EXPECT_FALSE(KeyringPair(otherEntry, programKeyring).has_value());
        // The mark has to go once it is acted on, or a later start could throw away an entry that
        // is valid by then.
        EXPECT_EQ(CIniFile(settings.GetPath())
                      .GetString(QStringLiteral("Account"), QStringLiteral("ForgottenInKeyring"),
                                 QString(), false),
                  QString());
        ASSERT_NE(programKeyring.Remove(EntryKey()), CKeyring::Answer::Unavailable);
    }
}
