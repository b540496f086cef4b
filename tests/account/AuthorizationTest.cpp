// SPDX-License-Identifier: MIT
#include "account/Authorization.h"
#include "account/LoopbackClient.h"
#include "settings/AppConfigStore.h"
#include "settings/Settings.h"
#include "ui/MessageBox.h"

#include "DialogTest.h"
#include "SilentService.h"

#include <QDesktopServices>

#include <string>
#include <string_view>

#include <gtest/gtest.h>

using namespace DialogTest;

namespace {

// Drives the sign-in and forget flows of CAuthorization and checks what they leave behind: the
// account in the shared settings, the URLs opened, the questions asked and the messages shown. The
// fixture swaps the process-wide URL opener for a recorder and stores a known account, so a flow
// that should change nothing can be told from one that does. Later cases hand CAuthorization a
// factory whose services write to a shared log, since the flow owns the services themselves. Steps
// run inline on the test's thread, so results are complete when a run returns. Opening URLs and
// tidying server text are tested without the fixture.
class AuthorizationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // SetUrlOpener hands back the opener it replaces. It is kept because the setting outlives
        // this fixture, while the lambda installed here holds the fixture's pointer.
        m_previousOpener =
            CAuthorization::SetUrlOpener([this](const QUrl &url) { m_opened.append(url); });
        StoreKeptAccount();
    }

    // Static and separate from SetUp because the table tests call it again for each row: an
    // earlier row may have replaced or cleared the account.
    static void StoreKeptAccount()
    {
        CSettings &settings = CSettings::GetInstance();
        settings.SetOAuthToken(QStringLiteral("kept-token"));
        settings.SetOAuthTokenSecret(QStringLiteral("kept-secret"));
        settings.SetScreenName(QStringLiteral("kept_name"));
    }

    // Without this the next caller would reach a lambda whose captured fixture is gone.
    void TearDown() override { CAuthorization::SetUrlOpener(m_previousOpener); }

    // Runs the flow on the configuration taken from the environment, so a test sets its variables
    // first. The question callback only counts and declines; the tests using this helper expect
    // the flow to end before it gets that far.
    CAuthorization::Result Run()
    {
        // The environment was changed for this case.
        CAppConfigStore::GetInstance().Reload();
        CAuthorization authorization;
        return authorization.Run(
            [this](const CAuthorization::CPinQuestion &, QString &) {
                ++m_nAsked;
                return false;
            },
            [](const QString &text) { ShowMessageBox(nullptr, text); },
            [](const CAuthorization::Step &step) {
                // The flag stays false, so no step is told to stop. The step is finished when this
                // callback returns, which is why locals captured by reference elsewhere stay
                // valid.
                const std::atomic<bool> stop { false };
                step(stop);
                return true;
            });
    }

    // Compares with the literals in StoreKeptAccount; change both together.
    void ExpectAccountKept()
    {
        const CSettings &settings = CSettings::GetInstance();
        EXPECT_EQ(settings.GetOAuthToken(), QStringLiteral("kept-token"));
        EXPECT_EQ(settings.GetOAuthTokenSecret(), QStringLiteral("kept-secret"));
        EXPECT_EQ(settings.GetScreenName(), QStringLiteral("kept_name"));
    }

    CAuthorization::UrlOpener m_previousOpener;
    // Filled by the opener from SetUp, in the order the flow opens pages. Tests that loop over
    // cases clear it or check it once at the end.
    QList<QUrl> m_opened;
    int m_nAsked = 0;
    MessageRecorder m_messages;
};

} // namespace

// The address is the same as in the unreachable test below, which gives Ended. Getting
// NotConfigured here therefore shows that the credentials are checked before the server is tried.
TEST_F(AuthorizationTest, MissingConsumerCredentialsAreToldBeforeAnyRequest)
{
    qputenv("CORVANE_API_BASE", "http://127.0.0.1:1");
    for (const char *missing : { "CORVANE_CONSUMER_KEY", "CORVANE_CONSUMER_SECRET" }) {
        SCOPED_TRACE(missing);
        // The recorder lives as long as the fixture, so without this the second round would count
        // two messages.
        m_messages.m_messages.clear();
        // Both are set anew in each round and one is then removed. In the second round the key is
        // back and only the secret is missing, so each message can be tied to one variable.
        qputenv("CORVANE_CONSUMER_KEY", "key");
        qputenv("CORVANE_CONSUMER_SECRET", "secret");
        qunsetenv(missing);
        EXPECT_EQ(Run(), CAuthorization::Result::NotConfigured);
        ASSERT_EQ(m_messages.m_messages.size(), 1);
        // The texts looked for are the Japanese ones, as the test program selects that language at
        // its start. A message naming the wrong credential fails here.
        EXPECT_TRUE(m_messages.m_messages.at(0).contains(
            QString::fromLatin1(missing).startsWith(QLatin1String("CORVANE_CONSUMER_KEY"))
                ? QStringLiteral("コンシューマーキー")
                : QStringLiteral("コンシューマーシークレット")));
    }
    // Checked after the loop because neither is reset between rounds: the totals cover both
    // missing variables.
    EXPECT_TRUE(m_opened.isEmpty());
    EXPECT_EQ(m_nAsked, 0);
    ExpectAccountKept();
}

// With both credentials present the flow goes on to the server, and nothing is expected to answer
// on this port. The run then ends without a message, a page or a question, and the stored account
// stays.
TEST_F(AuthorizationTest, UnreachableServiceEndsQuietly)
{
    qputenv("CORVANE_API_BASE", "http://127.0.0.1:1");
    qputenv("CORVANE_CONSUMER_KEY", "key");
    qputenv("CORVANE_CONSUMER_SECRET", "secret");
    EXPECT_EQ(Run(), CAuthorization::Result::Ended);
    EXPECT_TRUE(m_messages.m_messages.isEmpty());
    EXPECT_TRUE(m_opened.isEmpty());
    EXPECT_EQ(m_nAsked, 0);
    ExpectAccountKept();
}

namespace {

// A server that wants its own state back with the code: the state is opaque to the flow.
class CStateService : public CSilentService
{
public:
    // The list is shared because the flow owns the service through a unique_ptr, and the test
    // reads the list after the run.
    explicit CStateService(std::shared_ptr<QStringList> finished) : m_pFinished(std::move(finished))
    {
    }

    // A server that shows a PIN: the redirect offered is not used.
    std::optional<CAuthorizationStart> BeginAuthorization(const std::atomic<bool> &,
                                                          const QString &) override
    {
        // Only the URL and the opaque state are filled in. With no typed-code URL and no redirect
        // state, the question must arrive without a redirect to wait for.
        CAuthorizationStart start;
        start.m_strUrl = QStringLiteral("https://127.0.0.1:1/authorize?client=c");
        start.m_state.insert(QStringLiteral("verifier"), QStringLiteral("v-123"));
        return start;
    }
    std::optional<CAuthorizationEnd> FinishAuthorization(const std::atomic<bool> &,
                                                         const CAuthorizationStart &start,
                                                         const QString &code,
                                                         CodeArrival arrival) override
    {
        // Records the state and the code as one string, such as "v-123 code-9". Any arrival other
        // than Typed adds " ?", so a wrong arrival makes the comparison in the test fail.
        m_pFinished->append(start.m_state.value(QStringLiteral("verifier")) + QLatin1Char(' ')
                            + code
                            + (arrival == CodeArrival::Typed ? QString() : QStringLiteral(" ?")));
        // An empty account together with the server's body is how this service reports a refusal;
        // the flow turns it into Failed and shows the body.
        return CAuthorizationEnd { {}, "{\"error\":\"invalid_grant\"}" };
    }

private:
    const std::shared_ptr<QStringList> m_pFinished;
};

} // namespace

// Follows one PIN sign-in from start to refusal: the state made by BeginAuthorization must come
// back unchanged in FinishAuthorization, next to the code the question callback typed.
TEST_F(AuthorizationTest, FinishStepGetsTheStartsStateAndTheCodeTyped)
{
    CAppConfig config;
    // Uses a configuration of its own, so the outcome does not depend on the CORVANE_ variables
    // other tests set.
    ASSERT_TRUE(config.Assign("http://127.0.0.1:1", "1", "key", "secret"));
    CAppConfigStore configs(config);
    const auto finished = std::make_shared<QStringList>();
    // Each service the flow asks for writes to the same list, so the check holds whether start and
    // finish share one instance or not.
    CAuthorization authorization(configs, [finished](const CAppConfig &, const CAccount &) {
        return std::make_unique<CStateService>(finished);
    });
    QString asked;
    const CAuthorization::Result result = authorization.Run(
        [&asked](const CAuthorization::CPinQuestion &question, QString &pin) {
            // Copied out because the question is only handed in for the call; it is compared with
            // the opened page after the run.
            asked = question.m_strUrl;
            // Nothing comes back by itself from a page that shows a PIN.
            EXPECT_TRUE(question.m_strTypedCodeUrl.isEmpty());
            EXPECT_EQ(question.m_pRedirect, nullptr);
            pin = QStringLiteral("code-9");
            return true;
        },
        [](const QString &text) { ShowMessageBox(nullptr, text); },
        [](const CAuthorization::Step &step) {
            const std::atomic<bool> stop { false };
            step(stop);
            return true;
        });

    EXPECT_EQ(result, CAuthorization::Result::Failed);
    const QString url = QStringLiteral("https://127.0.0.1:1/authorize?client=c");
    EXPECT_EQ(asked, url);
    EXPECT_EQ(m_opened, QList<QUrl>({ QUrl(url) }));
    // One entry also proves that the finish step ran exactly once.
    EXPECT_EQ(*finished, QStringList({ QStringLiteral("v-123 code-9") }));
    // The server's words as it sent them, on the line the message gives them.
    ASSERT_EQ(m_messages.m_messages.size(), 1);
    // Only the end is compared, which leaves the translated words before it free to change.
    EXPECT_TRUE(m_messages.m_messages.at(0).endsWith(QStringLiteral("{\"error\":\"invalid_grant\"}")))
        << m_messages.m_messages.at(0).toStdString();
    ExpectAccountKept();
}

namespace {

// What the redirect service saw, shared by every instance the flow makes.
struct CRedirectLog
{
    // The address offered to BeginAuthorization, later compared with the one the question's
    // redirect reports.
    QString m_strRedirectUri;
    QStringList m_finished;
    QStringList m_revoked;
    // The answer ForgetAccount gives. A test sets it before the flow runs; the service reads it
    // through the shared log when asked.
    bool m_bRevocationWorks = true;
};

// A server that sends the code back to the redirect it is offered.
class CRedirectService : public CSilentService
{
public:
    // Keeps the account the factory was given, so that a revocation can be traced to the token it
    // was made for.
    CRedirectService(std::shared_ptr<CRedirectLog> log, const CAccount &account)
        : m_pLog(std::move(log)), m_account(account)
    {
    }

    bool ForgetAccount(const std::atomic<bool> &) override
    {
        // Logged before answering, so a revocation the server does not confirm still counts as
        // asked.
        m_pLog->m_revoked.append(m_account.m_strToken);
        return m_pLog->m_bRevocationWorks;
    }
    std::optional<CAuthorizationStart> BeginAuthorization(const std::atomic<bool> &,
                                                          const QString &redirectUri) override
    {
        m_pLog->m_strRedirectUri = redirectUri;
        CAuthorizationStart start;
        // The two URLs differ only in "to", which lets the test see that the loopback one is
        // opened and the other is offered for typing.
        start.m_strUrl = QStringLiteral("https://127.0.0.1:1/authorize?to=loopback");
        start.m_strTypedCodeUrl = QStringLiteral("https://127.0.0.1:1/authorize?to=oob");
        // Must match the "state" in the callback requests of the table below, or the redirect
        // refuses them.
        start.m_strRedirectState = QStringLiteral("st-9");
        return start;
    }
    std::optional<CAuthorizationEnd> FinishAuthorization(const std::atomic<bool> &,
                                                         const CAuthorizationStart &,
                                                         const QString &code,
                                                         CodeArrival arrival) override
    {
        // The suffix tells the two ways apart: "c-1 redirected" for a code from the browser,
        // "typed-1 typed" for one the user entered.
        m_pLog->m_finished.append(
            code + (arrival == CodeArrival::Redirected ? QStringLiteral(" redirected")
                                                       : QStringLiteral(" typed")));
        // Screen name, token and an empty secret. The empty secret matters: the test checks that
        // it overwrites "kept-secret" instead of leaving the old one beside the new token.
        return CAuthorizationEnd { { QStringLiteral("hanako@example.social"),
                                     QStringLiteral("new-token"), QString() },
                                   {} };
    }

private:
    const std::shared_ptr<CRedirectLog> m_pLog;
    const CAccount m_account;
};

// QUrl gives -1 when the address has no port, which becomes 65535 here, so pass only addresses
// that name one.
quint16 PortOf(const QString &uri)
{
    return static_cast<quint16>(QUrl(uri).port());
}

} // namespace

// Runs the same service through three endings: a code by redirect, a refusal by redirect, and a
// typed code. Both successes replace the stored account and revoke the old one; the refusal leaves
// it alone.
TEST_F(AuthorizationTest, CodeComesBackByTheRedirectOrIsTyped)
{
    const struct
    {
        const char *name;
        // What the browser brings back to the redirect; the user types "typed-1" when empty.
        QByteArray comesBack;
        CAuthorization::Result result;
        // Empty for the refusal: with no code to exchange, the finish step must not run.
        QStringList finished;
        QStringList messages;
    } cases[] = {
        { "the browser brings the code", "/callback?code=c-1&state=st-9",
          CAuthorization::Result::Authorized, { QStringLiteral("c-1 redirected") }, {} },
        { "the browser brings the server's refusal",
          "/callback?error=access_denied&error_description=Denied+by+you&state=st-9",
          CAuthorization::Result::Failed, {},
          { QStringLiteral("認証に失敗しました。\nサーバの応答: access_denied: Denied by you") } },
        { "the user types the code shown elsewhere", QByteArray(),
          CAuthorization::Result::Authorized, { QStringLiteral("typed-1 typed") }, {} },
    };
    CAppConfig config;
    ASSERT_TRUE(config.Assign("http://127.0.0.1:1", "", "key", "secret"));
    CAppConfigStore configs(config);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // An authorized row leaves "new-token" in the settings, so the old account has to be put
        // back before the next one.
        StoreKeptAccount();
        m_messages.m_messages.clear();
        m_opened.clear();
        // A fresh log per row keeps codes and revocations of earlier rows out of the comparisons.
        const auto log = std::make_shared<CRedirectLog>();
        CAuthorization authorization(configs, [log](const CAppConfig &, const CAccount &account) {
            return std::make_unique<CRedirectService>(log, account);
        });
        // Outlives the callback so that the closed port can be tried again after the run.
        QString listenedOn;
        const CAuthorization::Result result = authorization.Run(
            [&](const CAuthorization::CPinQuestion &question, QString &pin) {
                EXPECT_EQ(question.m_strUrl,
                          QStringLiteral("https://127.0.0.1:1/authorize?to=loopback"));
                EXPECT_EQ(question.m_strTypedCodeUrl,
                          QStringLiteral("https://127.0.0.1:1/authorize?to=oob"));
                // ASSERT macros return void and cannot be used in a callback returning bool, so
                // the failure is added by hand and the callback leaves before using the null
                // pointer.
                if (question.m_pRedirect == nullptr) {
                    ADD_FAILURE() << "no redirect to wait for";
                    return false;
                }
                listenedOn = question.m_pRedirect->RedirectUri();
                if (c.comesBack.isEmpty()) {
                    // Typing the code means giving up the redirect, so it is closed before the
                    // callback reports success with a pin.
                    question.m_pRedirect->Close();
                    pin = QStringLiteral("typed-1");
                    return true;
                }
                // The exchange runs an event loop inside this callback, which lets the redirect on
                // the same thread accept and answer the request before the call returns.
                const QByteArray page =
                    ExchangeWithLoopback(PortOf(listenedOn), LoopbackGet(c.comesBack));
                EXPECT_TRUE(page.startsWith("HTTP/1.1 200 OK\r\n")) << page.toStdString();
                // The pin stays untouched here: the answer is held by the redirect, and the return
                // value says whether it arrived.
                return question.m_pRedirect->HasAnswer();
            },
            [](const QString &text) { ShowMessageBox(nullptr, text); },
            [](const CAuthorization::Step &step) {
                const std::atomic<bool> stop { false };
                step(stop);
                return true;
            });

        EXPECT_EQ(result, c.result);
        EXPECT_EQ(m_opened, QList<QUrl>({ QUrl(QStringLiteral(
                                "https://127.0.0.1:1/authorize?to=loopback")) }));
        // The start was asked with the address the redirect listened on.
        EXPECT_TRUE(listenedOn.startsWith(QStringLiteral("http://127.0.0.1:")));
        EXPECT_EQ(log->m_strRedirectUri, listenedOn);
        EXPECT_EQ(log->m_finished, c.finished);
        EXPECT_EQ(m_messages.m_messages, c.messages);
        // Nothing listens once the question has ended.
        EXPECT_TRUE(
            ExchangeWithLoopback(PortOf(listenedOn), LoopbackGet(c.comesBack)).isEmpty());
        const CSettings &settings = CSettings::GetInstance();
        // Success must replace all three values, not just the token, so no part of the old account
        // survives.
        if (c.result == CAuthorization::Result::Authorized) {
            EXPECT_EQ(settings.GetOAuthToken(), QStringLiteral("new-token"));
            EXPECT_TRUE(settings.GetOAuthTokenSecret().isEmpty());
            EXPECT_EQ(settings.GetScreenName(), QStringLiteral("hanako@example.social"));
            // The account it replaced is ended on the server.
            EXPECT_EQ(log->m_revoked, QStringList { QStringLiteral("kept-token") });
        } else {
            ExpectAccountKept();
            EXPECT_TRUE(log->m_revoked.isEmpty());
        }
    }
}

// The account is removed locally in every row. The server's answer only decides whether the user
// is told, and with nothing stored the server is not asked at all.
TEST_F(AuthorizationTest, ForgettingEndsTheAccountOnTheServerAndHereWhateverItAnswers)
{
    const struct
    {
        const char *name;
        bool stored;
        bool revocationWorks;
        QStringList revoked;
        bool told;
    } cases[] = {
        { "revoked", true, true, { QStringLiteral("kept-token") }, false },
        { "the server did not confirm", true, false, { QStringLiteral("kept-token") }, true },
        { "nothing stored, nothing asked", false, true, {}, false },
    };
    CAppConfig config;
    ASSERT_TRUE(config.Assign("http://127.0.0.1:1", "", "key", "secret"));
    CAppConfigStore configs(config);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        StoreKeptAccount();
        // Undoes StoreKeptAccount for the row that starts without an account.
        if (!c.stored)
            CAuthorization::ClearAccount();
        m_messages.m_messages.clear();
        const auto log = std::make_shared<CRedirectLog>();
        // Set before Forget, which is when the service reads it.
        log->m_bRevocationWorks = c.revocationWorks;
        CAuthorization authorization(configs, [log](const CAppConfig &, const CAccount &account) {
            return std::make_unique<CRedirectService>(log, account);
        });
        authorization.Forget([](const QString &text) { ShowMessageBox(nullptr, text); },
                             [](const CAuthorization::Step &step) {
                                 const std::atomic<bool> stop { false };
                                 step(stop);
                                 return true;
                             });

        EXPECT_EQ(log->m_revoked, c.revoked);
        // A message appears only for the unconfirmed revocation, where the token may still be
        // valid on the server.
        EXPECT_EQ(m_messages.m_messages.size(), c.told ? 1 : 0);
        if (c.told) {
            EXPECT_TRUE(m_messages.m_messages.at(0).contains(QStringLiteral("取り消して")));
        }
        const CSettings &settings = CSettings::GetInstance();
        EXPECT_TRUE(settings.GetOAuthToken().isEmpty());
        EXPECT_TRUE(settings.GetOAuthTokenSecret().isEmpty());
        EXPECT_TRUE(settings.GetScreenName().isEmpty());
    }
}

namespace {

// A QObject with a slot is needed because QDesktopServices calls its handler by method name. As
// the class is defined in a .cpp file, its moc output is included at the end.
class CUrlCatcher : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> m_urls;

public slots:
    // The handlers are registered with the string "Open", so renaming this slot compiles but
    // breaks the test.
    void Open(const QUrl &url) { m_urls.append(url); }
};

} // namespace

// Handlers are installed for the refused schemes too. A URL wrongly let through is then caught and
// counted instead of starting a program on the desktop.
TEST(AuthorizationOpenerTest, OnlyWebUrlsReachTheDesktop)
{
    CUrlCatcher catcher;
    const char *schemes[] = { "http", "https", "file", "javascript", "mailto" };
    for (const char *scheme : schemes)
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &catcher, "Open");
    // The upper-case scheme is accepted as well: QUrl lowers it, so the second URL caught reads
    // "https".
    for (const char *url : { "http://127.0.0.1:1/oauth/authorize?oauth_token=a",
                             "HTTPS://127.0.0.1:1/x", "file:///etc/passwd",
                             "javascript:alert(1)", "mailto:a@b" })
        CAuthorization::OpenInBrowser(QUrl(QString::fromLatin1(url)));
    // Handlers are process-wide, so they are removed before other tests run.
    for (const char *scheme : schemes)
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));

    // Fatal on a mismatch, since the lines below index both entries.
    ASSERT_EQ(catcher.m_urls.size(), 2);
    EXPECT_EQ(catcher.m_urls.at(0).scheme(), QStringLiteral("http"));
    EXPECT_EQ(catcher.m_urls.at(1).scheme(), QStringLiteral("https"));
}

namespace {

// Repeats a piece of several bytes, such as one emoji in UTF-8, which the std::string fill
// constructor cannot do.
std::string Repeated(std::string_view piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

} // namespace

// Covers control characters, markup, entities, broken UTF-8 and length. Entities are decoded once,
// so "&amp;lt;" becomes "&lt;" and not "<".
TEST(AuthorizationServerTextTest, ServersWordsComeOnOneShortLine)
{
    const struct
    {
        const char *name;
        std::string body;
        // Lengths count UTF-16 units. 300 letters become 199 plus the ellipsis, 200 in all. After
        // 198 letters an emoji takes units 199 and 200, so keeping 199 would halve it; the cut
        // falls back to 198 plus the ellipsis.
        QString shown;
    } cases[] = {
        { "plain text as it is", "You must provide a valid URL or 'oob' in oauth_callback.",
          QStringLiteral("You must provide a valid URL or 'oob' in oauth_callback.") },
        { "plain text keeps its angle brackets and entities", "a <b> &amp; c",
          QStringLiteral("a <b> &amp; c") },
        { "lines, tabs and controls on one line", "Line one\r\n\tline\x01two\x7f\n",
          QStringLiteral("Line one line two") },
        { "error page: words only, no style, script or comment",
          "  <!DOCTYPE html>\n<html><head><style>h1 { color: red }</style>"
          "<script>var a = 1 < 2;</script></head>\n<body><!-- 4711 --><h1>Bad Request</h1>"
          "<p>Try\nagain</p></body></html>",
          QStringLiteral("Bad Request Try again") },
        { "error document: entities decoded once",
          "<?xml version=\"1.0\"?><hash><error>Token &amp;lt;x&amp;gt; &quot;q&quot; "
          "&#39;r&apos;</error></hash>",
          QStringLiteral("Token &lt;x&gt; \"q\" 'r'") },
        { "invalid UTF-8 shows as replaced", "bad \xff byte",
          QStringLiteral("bad \uFFFD byte") },
        { "200 characters stay whole", std::string(200, 'y'), QString(200, QLatin1Char('y')) },
        { "longer text cut to 200 with an ellipsis", std::string(300, 'x'),
          QString(199, QLatin1Char('x')) + QChar(0x2026) },
        { "a cut never splits a surrogate pair",
          std::string(198, 'x') + Repeated("\xF0\x9F\x98\x80", 10),
          QString(198, QLatin1Char('x')) + QChar(0x2026) },
        { "nothing", "", QString() },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = CAuthorization::ServerText(c.body);
        EXPECT_EQ(text, c.shown);
        // The limit includes the ellipsis.
        EXPECT_LE(text.size(), CAuthorization::ServerTextMaxChars);
    }
}

#include "AuthorizationTest.moc"
