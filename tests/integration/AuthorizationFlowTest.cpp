// SPDX-License-Identifier: MIT
#include "account/Authorization.h"
#include "app/Controller.h"
#include "integration/SimConfig.h"
#include "settings/Settings.h"
#include "ui/AuthorizationWaitDlg.h"
#include "ui/LoginDlg.h"
#include "ui/MessageBox.h"
#include "ui/PinDlg.h"
#include "ui/resource.h"
#include "DialogTest.h"
#include "ModalDriver.h"
#include "ScopedConfigHome.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace DialogTest;

namespace {

// Global because qInstallMessageHandler takes a plain function pointer, which cannot capture the
// fixture. It outlives a test, so a test that reads it clears it first.
QStringList g_trace;

// Keeps the lines of one logging category in g_trace and drops every other message, as nothing is
// passed on to the handler it replaced. Install it only around the code under observation.
void RecordTrace(QtMsgType, const QMessageLogContext &context, const QString &text)
{
    // The category is a C string; wrapping both sides makes this compare characters, not pointers.
    if (QLatin1String(context.category) == QLatin1String("corvane.auth"))
        g_trace.append(text);
}

// A file that cannot be opened reads as empty. Two equal results therefore mean "unchanged", which
// includes a file that was missing both times.
QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Every case runs against the original service and against a GNU social server.
class AuthorizationFlowTest : public ::testing::TestWithParam<ApiSim::Flavour>
{
protected:
    // Starts a simulator of the tested flavour, points the program at it and seeds a known
    // account. The order matters: the simulator must be running before the configuration can be
    // made for it.
    void SetUp() override
    {
        m_pSim = std::make_unique<ApiSim>(GetParam());
        ASSERT_TRUE(m_pSim->IsRunning());
        ConfigureFor(*m_pSim);
        // Addresses the flow wants opened land in m_opened, so no browser starts. The lambda holds
        // this, so TearDown must take it out again before the fixture is destroyed.
        m_previousOpener = CAuthorization::SetUrlOpener([this](const QUrl &url) {
            m_opened.append(url);
        });
        // These three values are the ones ExpectOldAccount looks for, so change both places
        // together.
        SetAccount(QStringLiteral("old-token"), QStringLiteral("old-secret"),
                   QStringLiteral("old_name"));
    }

    void TearDown() override { CAuthorization::SetUrlOpener(m_previousOpener); }

    static void SetAccount(const QString &token, const QString &secret, const QString &name)
    {
        CSettings &settings = CSettings::GetInstance();
        settings.SetOAuthToken(token);
        settings.SetOAuthTokenSecret(secret);
        settings.SetScreenName(name);
    }

    // Plays the user in the PIN dialog once it is open: types pin (the simulator's when null)
    // and presses OK, or cancels.
    void AnswerPinDialog(const QString &pin, bool cancel = false)
    {
        // Only registers the answer; the dialog does not exist yet. It has to be called before
        // RunFlow, which blocks in the modal dialog until this callback presses a button.
        WhenModalShows<CPinDlg>([this, pin, cancel](CPinDlg *dlg) {
            // Read first, while the dialog is still open; both branches below end by pressing a
            // button.
            m_strShownUrl = Control<QLineEdit>(dlg, IDC_AUTHORIZE_URL)->text();
            if (cancel) {
                Control<QPushButton>(dlg, IDCANCEL)->click();
                return;
            }
            QString typed = pin;
            // Null and empty differ here: QString() asks for the simulator's PIN, while a text
            // such as "0000000x" is typed as it is. If no page was opened there is no request
            // token to look up, and only the blanks are typed.
            if (typed.isNull() && !m_opened.isEmpty()) {
                const QUrlQuery query(m_opened.constLast());
                // The simulator hands out a PIN per request token, so the token is taken from the
                // address opened last, as a user would read the PIN on that very page.
                typed = m_pSim->Pin(query.queryItemValue(QStringLiteral("oauth_token")));
            }
            // The blanks imitate a careless paste: the PIN must be accepted with them around it.
            TypeText(Control<QLineEdit>(dlg, IDC_PIN), QStringLiteral(" ") + typed + QStringLiteral(" "));
            Control<QPushButton>(dlg, IDOK)->click();
        });
    }

    // Runs the whole authorization synchronously with the real dialogs, without a parent window. A
    // test may replace the PIN question; the message box and the wait dialog stay the same for
    // all.
    CAuthorization::Result RunFlow(const CAuthorization::AskPinFunction &askPin =
                                       [](const CAuthorization::CPinQuestion &question,
                                          QString &pin) {
                                           return CPinDlg::Ask(nullptr, question, pin);
                                       })
    {
        CAuthorization authorization;
        // The flow shows no window by itself: it gets one function to ask for the PIN, one to tell
        // the user something and one to run a network step.
        return authorization.Run(
            askPin,
            [](const QString &text) { ShowMessageBox(nullptr, text); },
            [](const CAuthorization::Step &step) {
                return CAuthorizationWaitDlg::RunStep(nullptr, step);
            });
    }

    // Looks at the settings in memory only. Tests that also care about the file compare its bytes
    // before and after.
    void ExpectOldAccount()
    {
        const CSettings &settings = CSettings::GetInstance();
        EXPECT_EQ(settings.GetOAuthToken(), QStringLiteral("old-token"));
        EXPECT_EQ(settings.GetOAuthTokenSecret(), QStringLiteral("old-secret"));
        EXPECT_EQ(settings.GetScreenName(), QStringLiteral("old_name"));
    }

    std::unique_ptr<ApiSim> m_pSim;
    // What SetUrlOpener returned in SetUp, kept only to be put back.
    CAuthorization::UrlOpener m_previousOpener;
    // Grows over the whole test. A loop whose cases each open a page must clear it per case, or
    // the expected size of 1 fails from the second case on.
    QList<QUrl> m_opened;
    QString m_strShownUrl;
    // Collects the texts of message boxes during the test. The tests compare the complete list, so
    // a message told twice fails as much as a missing one.
    MessageRecorder m_messages;
};

} // namespace

// The successful path from the request token to the stored account, checked from four sides: what
// the user saw, what the settings hold, which requests the server got, and what was logged.
TEST_P(AuthorizationFlowTest, PinFromTheBrowserPageAuthorizesTheAccount)
{
    // The suite runs this test once per flavour in one process, so lines of the earlier run may
    // still be here.
    g_trace.clear();
    QLoggingCategory::setFilterRules(QStringLiteral("corvane.auth.debug=true"));
    // Installed just for the flow and removed before the first expectation, so that other output
    // is not swallowed.
    const QtMessageHandler previousHandler = qInstallMessageHandler(RecordTrace);
    AnswerPinDialog(QString());
    const CAuthorization::Result result = RunFlow();
    qInstallMessageHandler(previousHandler);
    QLoggingCategory::setFilterRules(QString());

    EXPECT_EQ(result, CAuthorization::Result::Authorized);
    EXPECT_TRUE(m_messages.m_messages.isEmpty());
    // Has to be an ASSERT: constFirst below must not be called on an empty list.
    ASSERT_EQ(m_opened.size(), 1);
    const QUrl opened = m_opened.constFirst();
    EXPECT_TRUE(opened.toString().startsWith(m_pSim->ApiBase() + "/oauth/authorize?oauth_token="));
    // The dialog shows the same address that was opened, so a user whose browser did not start can
    // copy it.
    EXPECT_EQ(m_strShownUrl, opened.toString());

    const CSettings &settings = CSettings::GetInstance();
    EXPECT_EQ(settings.GetScreenName(), m_pSim->ScreenName());
    EXPECT_FALSE(settings.GetOAuthToken().isEmpty());
    EXPECT_NE(settings.GetOAuthToken(), QStringLiteral("old-token"));
    EXPECT_FALSE(settings.GetOAuthTokenSecret().isEmpty());

    // A server whose access token answer does not name the account is asked who it is, with the
    // new token; the original service names it and is not asked.
    const QJsonArray requests = m_pSim->Requests();
    QStringList paths;
    for (const QJsonValue &request : requests) {
        paths << request["path"].toString();
        // Prints the path on failure, as the loop gives no other hint which request was not
        // verified.
        EXPECT_TRUE(request["verified"].toBool()) << request["path"].toString().toStdString();
    }
    // The simulator logs paths without host and port, so only the path part of the API base is put
    // in front of the expected ones.
    const QString api = QUrl(m_pSim->ApiBase()).path();
    QStringList expected = { api + "/oauth/request_token", api + "/oauth/access_token" };
    if (GetParam() == ApiSim::Flavour::GnuSocial) {
        expected << api + "/account/verify_credentials.xml";
        // Signed with the token just received, not with "old-token".
        EXPECT_EQ(requests.last()["query"]["oauth_token"].toString(), settings.GetOAuthToken());
    }
    // Comparing whole lists fixes the order and the number: two requests for Twitter, three for
    // GNU social. An extra or repeated request fails here.
    EXPECT_EQ(paths, expected);

    // OAuth 1.0a: the request token asks for the PIN page by a signed callback.
    EXPECT_EQ(requests.first()["query"]["oauth_callback"].toString(), QStringLiteral("oob"));

    // One line per name of the request token answer, never a value.
    EXPECT_EQ(g_trace, (QStringList { QStringLiteral("oauth_callback_confirmed"),
                                      QStringLiteral("oauth_token"),
                                      QStringLiteral("oauth_token_secret") }));
    // The names alone may be logged; this looks for the actual token value in each line as well.
    const QString requestToken = QUrlQuery(opened).queryItemValue(QStringLiteral("oauth_token"));
    for (const QString &line : g_trace)
        EXPECT_FALSE(line.contains(requestToken));
}

// Makes the first request fail in four ways. Each must end as Failed with one message, without a
// page, a PIN question or a change to the account.
TEST_P(AuthorizationFlowTest, RefusedRequestTokenIsToldWithTheServersWordsAndNothingOpens)
{
    const QString failed = QStringLiteral("認証に失敗しました。");
    const struct
    {
        const char *name;
        QJsonObject fault;
        // The complete text, with the server's words after the fixed sentence. For the error page
        // the style block and tags vanish, "&amp;amp;" turns into "&" and line breaks into blanks,
        // leaving "Unauthorized Invalid consumer & key". A body of bare markup leaves nothing to
        // quote, so only the sentence remains.
        QString message;
    } cases[] = {
        { "GNU social without a callback, plain text",
          { { "status", 400 },
            { "body", "You must provide a valid URL or 'oob' in oauth_callback." } },
          failed
              + QStringLiteral("\nサーバの応答: You must provide a valid URL or 'oob' in "
                               "oauth_callback.") },
        { "an error page",
          { { "status", 401 },
            { "content_type", "text/html" },
            { "body", "<html><head><style>p { color: red }</style></head>\n"
                      "<body><h1>Unauthorized</h1>\n<p>Invalid consumer &amp; key</p></body>"
                      "</html>" } },
          failed + QStringLiteral("\nサーバの応答: Unauthorized Invalid consumer & key") },
        { "a success without a token", { { "status", 200 }, { "body", "oauth_callback_confirmed=true" } },
          failed + QStringLiteral("\nサーバの応答: oauth_callback_confirmed=true") },
        { "nothing but markup", { { "status", 403 }, { "body", "<html><body></body></html>" } },
          failed },
    };
    const QString path = QUrl(m_pSim->ApiBase()).path() + QStringLiteral("/oauth/request_token");
    const QString settingsPath = CSettings::GetInstance().GetPath();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Faults stay set on the simulator between cases, so the former one goes first.
        ASSERT_TRUE(m_pSim->ClearFaults());
        // A negative number means the fault was not accepted. Going on would run the flow against
        // a healthy server and fail in a misleading place.
        ASSERT_GE(m_pSim->SetFault(path, QStringLiteral("status"), c.fault), 0);
        m_messages.m_messages.clear();
        const QByteArray savedBefore = ReadFile(settingsPath);
        int pinAsked = 0;
        // Stands in for the PIN dialog and merely counts. Without it, a flow that wrongly went on
        // would block in a modal dialog that nobody answers.
        EXPECT_EQ(RunFlow([&pinAsked](const CAuthorization::CPinQuestion &, QString &) {
                      ++pinAsked;
                      return false;
                  }),
                  CAuthorization::Result::Failed);
        EXPECT_EQ(m_messages.m_messages, QStringList { c.message });
        // Not cleared between cases on purpose: it must stay empty through all of them.
        EXPECT_TRUE(m_opened.isEmpty());
        EXPECT_EQ(pinAsked, 0);
        ExpectOldAccount();
        EXPECT_EQ(ReadFile(settingsPath), savedBefore);
    }
}

// Here the request token succeeds and the exchange of the PIN fails, so a page is opened in every
// case, yet the old account must survive in memory and on disk.
TEST_P(AuthorizationFlowTest, FailedExchangeKeepsTheStoredAccountAndSaysWhy)
{
    const QString checkPin = QStringLiteral("認証に失敗しました。暗証番号が正しいか確かめてください。");
    const struct
    {
        const char *name;
        QString pin; // the simulator's when null
        QString faultType; // none when empty
        QJsonObject fault;
        // Only a refusal brings the server's words. "oauth_token=half" comes with status 200 and
        // is not quoted, and a lost connection gets a sentence about the network instead of the
        // hint to check the PIN.
        QString message;
    } cases[] = {
        { "wrong PIN", QStringLiteral("0000000x"), QString(), {},
          checkPin + QStringLiteral("\nサーバの応答: Invalid oauth_verifier parameter") },
        { "refused in an error document", QString(), QStringLiteral("status"),
          { { "status", 401 },
            { "content_type", "application/xml" },
            { "body", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<hash>\n"
                      "<error>Invalid / expired Token</error>\n</hash>\n" } },
          checkPin + QStringLiteral("\nサーバの応答: Invalid / expired Token") },
        { "answer without the secret", QString(), QStringLiteral("status"),
          { { "status", 200 }, { "body", "oauth_token=half" } }, checkPin },
        { "connection lost", QString(), QStringLiteral("close_after"), { { "bytes", 0 } },
          QStringLiteral("認証に失敗しました。サーバから応答がありません。"
                         "ネットワークの接続を確かめてください。") },
    };
    const QString path = QUrl(m_pSim->ApiBase()).path() + QStringLiteral("/oauth/access_token");
    const QString settingsPath = CSettings::GetInstance().GetPath();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(m_pSim->ClearFaults());
        // The wrong PIN needs no fault: the simulator refuses "0000000x" by itself.
        if (!c.faultType.isEmpty()) {
            ASSERT_GE(m_pSim->SetFault(path, c.faultType, c.fault), 0);
        }
        m_messages.m_messages.clear();
        m_opened.clear();
        const QByteArray savedBefore = ReadFile(settingsPath);
        // Registered anew for each case, since every run opens its own PIN dialog.
        AnswerPinDialog(c.pin);
        EXPECT_EQ(RunFlow(), CAuthorization::Result::Failed);
        EXPECT_EQ(m_messages.m_messages, QStringList { c.message });
        EXPECT_EQ(m_opened.size(), 1);
        ExpectOldAccount();
        EXPECT_EQ(ReadFile(settingsPath), savedBefore);
    }
}

TEST_P(AuthorizationFlowTest, CancelledPinDialogKeepsTheStoredAccount)
{
    // With cancel set the PIN is ignored; the null string is only a filler.
    AnswerPinDialog(QString(), true);
    // Ended, not Failed: the user chose to stop, so no message is due.
    EXPECT_EQ(RunFlow(), CAuthorization::Result::Ended);
    // The page is opened before the PIN is asked for, so cancelling comes too late to prevent it.
    EXPECT_EQ(m_opened.size(), 1);
    EXPECT_TRUE(m_messages.m_messages.isEmpty());
    ExpectOldAccount();
}

namespace {

// Counts the paint events of a window: each is a frame that reached the screen.
class CPaintCounter : public QObject
{
public:
    // Public so that the test can set it back to 0 and count over a chosen span.
    int m_nPaints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // The comparison adds 1 for a paint event and 0 for anything else.
        m_nPaints += event->type() == QEvent::Paint;
        // False lets the event go on to the window; true would stop the painting that is being
        // counted.
        return false;
    }
};

} // namespace

// Hangs one of the two requests, checks that the band keeps painting meanwhile, then cancels in
// several ways and measures how soon control returns.
TEST_P(AuthorizationFlowTest, HungRequestIsCancelledWhileTheBandMoves)
{
    const struct
    {
        const char *name;
        QString hungPath;
        // Gets both windows because the ways differ: the button and Escape act on the wait dialog,
        // the end of the program on the login window.
        std::function<void(CLoginDlg &, CAuthorizationWaitDlg *)> cancel;
    } cases[] = {
        { "request token, Cancel button", QStringLiteral("/oauth/request_token"),
          [](CLoginDlg &, CAuthorizationWaitDlg *dlg) {
              Control<QPushButton>(dlg, IDCANCEL)->click();
          } },
        { "request token, Escape", QStringLiteral("/oauth/request_token"),
          [](CLoginDlg &, CAuthorizationWaitDlg *dlg) { PressKey(dlg, Qt::Key_Escape); } },
        // What a termination signal does.
        { "request token, program ends", QStringLiteral("/oauth/request_token"),
          [](CLoginDlg &login, CAuthorizationWaitDlg *) { login.OnExit(); } },
        { "access token, Cancel button", QStringLiteral("/oauth/access_token"),
          [](CLoginDlg &, CAuthorizationWaitDlg *dlg) {
              Control<QPushButton>(dlg, IDCANCEL)->click();
          } },
    };
    const QString settingsPath = CSettings::GetInstance().GetPath();
    const QString api = QUrl(m_pSim->ApiBase()).path();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(m_pSim->ClearFaults());
        ASSERT_GE(m_pSim->SetFault(api + c.hungPath, QStringLiteral("hang")), 0);
        m_opened.clear();
        const QByteArray savedBefore = ReadFile(settingsPath);

        // Declared before the login window, which refers to it and so must be destroyed first.
        CController controller(CSettings::GetInstance());
        CLoginDlg login(controller);
        login.show();
        CPaintCounter frames;
        login.GetMessageDlg().installEventFilter(&frames);
        // To reach a hanging access token request, the request token must succeed and the PIN be
        // answered; in the other cases the flow never gets that far.
        const bool pinFirst = c.hungPath == QLatin1String("/oauth/access_token");
        if (pinFirst)
            AnswerPinDialog(QString());

        // Stays -1 if the wait dialog never appears, which the check for more than 0 frames then
        // reports.
        int framesWhileHung = -1;
        QElapsedTimer cancelled;
        WhenModalShows<CAuthorizationWaitDlg>(
            [&](CAuthorizationWaitDlg *dlg) {
                // Something moves on the band all the time the request hangs.
                controller.AddSystemTweet(QStringLiteral("応答を待っています"));
                WaitWhileNothingHappens(300);
                // Painting caused by showing the windows and adding the tweet is discarded; only
                // the next 500 ms count.
                frames.m_nPaints = 0;
                WaitWhileNothingHappens(500);
                framesWhileHung = frames.m_nPaints;
                // Started right before cancelling and read after the click on the authorize button
                // returns, so it covers the whole unwinding of the flow.
                cancelled.start();
                c.cancel(login, dlg);
            },
            [&](CAuthorizationWaitDlg *) { return !pinFirst || !m_opened.isEmpty(); });
        // Blocks until the flow is over; the callbacks registered above run inside this call.
        Control<QPushButton>(&login, IDC_AUTHORIZE)->click();
        const qint64 cancelMs = cancelled.isValid() ? cancelled.elapsed() : -1;

        EXPECT_GT(framesWhileHung, 0);
        // The request saw the stop flag: Stop did not have to give up on the worker.
        EXPECT_GE(cancelMs, 0);
        // Reaching StopWaitMs would mean that the wait for the worker ran out.
        EXPECT_LT(cancelMs, CWorkThread::StopWaitMs);
        EXPECT_EQ(m_opened.size(), pinFirst ? 1 : 0);
        EXPECT_TRUE(m_messages.m_messages.isEmpty());
        ExpectOldAccount();
        EXPECT_EQ(ReadFile(settingsPath), savedBefore);
        if (QLatin1String(c.name).endsWith(QLatin1String("program ends"))) {
            EXPECT_FALSE(login.isVisible());
        }
        login.reject();
    }
}

// Authorization succeeds but the tokens cannot be saved. The user is told once, may go on for this
// run, and the file must not keep a token or secret without its partner.
TEST_P(AuthorizationFlowTest, TokenThatCannotBeStoredIsToldOnceAndNeverLeftHalf)
{
    CSettings &settings = CSettings::GetInstance();
    // Saved while that still works, so the file starts out with the complete old account and the
    // empty fields found later are really the result of the failed save.
    ASSERT_EQ(settings.Serialize(true), CSettings::SaveResult::Saved);
    // No key can be made where the sealing key belongs.
    ScopedConfigHome blocked;
    // An ordinary file now occupies the name of the directory, so nothing can be created below it.
    ASSERT_TRUE(QFile(blocked.Path() + "/corvane").open(QIODevice::WriteOnly));

    AnswerPinDialog(QString());
    EXPECT_EQ(RunFlow(), CAuthorization::Result::Authorized);
    EXPECT_EQ(m_messages.m_messages,
              QStringList { QStringLiteral("認証情報を保存できませんでした。"
                                           "次回の起動時にはもう一度認証してください。") });
    // Usable for this run.
    EXPECT_FALSE(settings.GetOAuthToken().isEmpty());
    EXPECT_EQ(settings.GetScreenName(), m_pSim->ScreenName());

    // A second object built from the path shows what is on disk; the singleton would only repeat
    // what is in memory.
    const CSettings stored(settings.GetPath());
    EXPECT_TRUE(stored.GetOAuthToken().isEmpty());
    // Both are gone, the old pair included, while the new screen name is kept.
    EXPECT_TRUE(stored.GetOAuthTokenSecret().isEmpty());
    EXPECT_EQ(stored.GetScreenName(), m_pSim->ScreenName());
}

// Runs every TEST_P above once per flavour.
INSTANTIATE_TEST_SUITE_P(Flavours, AuthorizationFlowTest,
                         ::testing::Values(ApiSim::Flavour::Twitter, ApiSim::Flavour::GnuSocial),
                         [](const ::testing::TestParamInfo<ApiSim::Flavour> &info) {
                             // Gives readable suffixes such as "/GnuSocial" in place of "/0" and
                             // "/1". GoogleTest wants these names unique and made of letters,
                             // digits or underscores.
                             return info.param == ApiSim::Flavour::GnuSocial ? "GnuSocial"
                                                                             : "Twitter";
                         });
