// SPDX-License-Identifier: MIT
#include "account/Authorization.h"
#include "integration/SimConfig.h"
#include "service/HttpClient.h"
#include "service/Services.h"
#include "settings/Settings.h"
#include "ui/MessageBox.h"
#include "ui/PinDlg.h"
#include "ui/resource.h"
#include "DialogTest.h"
#include "ModalDriver.h"

#include <QLineEdit>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPushButton>
#include <QRegularExpression>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

using namespace DialogTest;

namespace {

// Plays the user's browser: opens each page it is given as a user who allows the access at once
// (the simulator's approve hook), follows the redirect when it runs on this machine, and keeps the
// last page it showed.
class CTestBrowser
{
public:
    // The pages are on this machine, so a proxy set for the system must not be asked for them.
    CTestBrowser() { m_manager.setProxy(QNetworkProxy::NoProxy); }

    // Returns at once; the page arrives later through the event loop. Until then m_nLoading is
    // above zero, which is what the tests wait on.
    void Open(const QUrl &url)
    {
        ++m_nOpened;
        ++m_nLoading;
        // The approval is added with &, so the address must already have a query.
        QNetworkRequest request(QUrl(url.toString(QUrl::FullyEncoded) + "&_sim_approve=1"));
        // With manual redirects the reply ends at the first answer, as for a browser that cannot
        // reach the program's loopback address. The program then gets no code by itself.
        if (m_bElsewhere)
            request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                                 QNetworkRequest::ManualRedirectPolicy);
        QNetworkReply *reply = m_manager.get(request);
        QObject::connect(reply, &QNetworkReply::finished, [this, reply] {
            m_nStatus = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            m_strPage = QString::fromUtf8(reply->readAll());
            --m_nLoading;
            // The reply is still emitting its signal here, so it is deleted later from the event
            // loop and not on the spot.
            reply->deleteLater();
        });
    }

    // The code a page for typing shows; empty until that page has arrived.
    QString ShownCode() const
    {
        // Takes the value attribute that follows the class in the same tag: class="oauth-code"
        // readonly value="abc" gives abc. Without a match the capture is an empty string.
        static const QRegularExpression code(
            QStringLiteral("class=\"oauth-code\"[^>]*value=\"([^\"]+)\""));
        return code.match(m_strPage).captured(1);
    }

    QNetworkAccessManager m_manager;
    // On another machine: the loopback redirect cannot be reached from there.
    bool m_bElsewhere = false;
    int m_nOpened = 0;
    int m_nLoading = 0;
    int m_nStatus = 0;
    QString m_strPage;
};

// Runs the whole sign-in against a Mastodon simulator: the test browser stands in for the system's
// one, a real dialog asks for the code, and the outcome is read from the settings, the recorded
// messages and the server's log.
class MastodonAuthorizationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pSim = std::make_unique<ApiSim>(ApiSim::Flavour::Mastodon);
        ASSERT_TRUE(m_pSim->IsRunning());
        ConfigureFor(*m_pSim);
        // The opener is set for the whole program, and the new one holds a pointer to this
        // fixture. The old one is kept so that TearDown can put it back before the fixture is
        // gone.
        m_previousOpener =
            CAuthorization::SetUrlOpener([this](const QUrl &url) { m_browser.Open(url); });
        CSettings &settings = CSettings::GetInstance();
        // The tests must start signed out: an account found in the settings would be revoked when
        // a new one replaces it, which adds a request.
        settings.SetOAuthToken(QString());
        settings.SetOAuthTokenSecret(QString());
        settings.SetScreenName(QString());
    }

    void TearDown() override { CAuthorization::SetUrlOpener(m_previousOpener); }

    static CAuthorization Authorization()
    {
        return CAuthorization(CAppConfigStore::GetInstance(),
                              [](const CAppConfig &config, const CAccount &account) {
                                  // The kind is fixed to Mastodon here and not taken from the
                                  // configuration passed in.
                                  return Services::MakeKind("mastodon", config, account);
                              });
    }

    // Runs the step on the calling thread and returns when it is done. The flag stays false, so
    // nothing is cancelled, and true tells the caller that the step ran to its end.
    static bool RunStep(const CAuthorization::Step &step)
    {
        const std::atomic<bool> stop { false };
        step(stop);
        return true;
    }

    static void ShowMessage(const QString &text) { ShowMessageBox(nullptr, text); }

    // The user in the dialog: waits for the browser, unless asked to type the code the browser
    // shows elsewhere.
    CAuthorization::Result RunFlow(bool typeCode)
    {
        // The steps for the dialog must be registered before Run, which does not return while the
        // dialog is open. They press the button for typing, wait until the browser shows a code,
        // enter it and accept. Without typing, the dialog is left to close by itself when the
        // redirect arrives.
        if (typeCode) {
            WhenModalShows<CPinDlg>([this](CPinDlg *dlg) {
                Control<QPushButton>(dlg, IDC_TYPE_CODE)->click();
                WaitUntil([this] { return !m_browser.ShownCode().isEmpty(); });
                TypeText(Control<QLineEdit>(dlg, IDC_PIN), m_browser.ShownCode());
                Control<QPushButton>(dlg, IDOK)->click();
            });
        }
        return Authorization().Run(
            [](const CAuthorization::CPinQuestion &question, QString &pin) {
                return CPinDlg::Ask(nullptr, question, pin);
            },
            ShowMessage, RunStep);
    }

    // What the server says to a request with token: 200 while it holds it, 401 once revoked.
    long StatusFor(const QString &token) const
    {
        CHttpRequest request(m_pSim->ApiBase() + "/api/v1/accounts/verify_credentials");
        request.m_headers.push_back("Authorization: Bearer " + token.toStdString());
        return SendRequest(request).m_nStatus;
    }

    std::unique_ptr<ApiSim> m_pSim;
    CAuthorization::UrlOpener m_previousOpener;
    CTestBrowser m_browser;
    MessageRecorder m_messages;
};

} // namespace

// Signs in twice, first by the loopback redirect and then by a typed code, then forgets the
// account. The order matters: the second pass replaces the first token, so only it expects a
// revoke request, and the first token must be refused afterwards.
TEST_F(MastodonAuthorizationTest, CodeByLoopbackOrTypedAuthorizesAndForgettingRevokes)
{
    const CSettings &settings = CSettings::GetInstance();
    QStringList tokens;
    for (const bool typeCode : { false, true }) {
        SCOPED_TRACE(typeCode ? "typed" : "loopback");
        m_browser.m_nOpened = 0;
        m_browser.m_bElsewhere = typeCode;
        ASSERT_TRUE(m_pSim->ClearLog());

        EXPECT_EQ(RunFlow(typeCode), CAuthorization::Result::Authorized);
        EXPECT_TRUE(m_messages.m_messages.isEmpty())
            << m_messages.m_messages.join('\n').toStdString();
        // Typing takes two pages: the first one opened for the loopback redirect and, after the
        // button is pressed, a second one that shows the code.
        EXPECT_EQ(m_browser.m_nOpened, typeCode ? 2 : 1);
        // The page the program answers with may still be on its way.
        EXPECT_TRUE(WaitUntil([this] { return m_browser.m_nLoading == 0; }));
        EXPECT_EQ(m_browser.m_nStatus, 200);
        if (!typeCode) {
            EXPECT_TRUE(m_browser.m_strPage.contains(QStringLiteral("閉じてかまいません")))
                << m_browser.m_strPage.toStdString();
        }
        EXPECT_EQ(settings.GetScreenName(), m_pSim->ScreenName());
        EXPECT_TRUE(settings.GetOAuthTokenSecret().isEmpty());
        QStringList requests;
        for (const QJsonValue &request : m_pSim->Requests(QStringLiteral("/*")))
            requests << request["method"].toString() + ' ' + request["path"].toString();
        QStringList expected = { QStringLiteral("POST /oauth/token"),
                                 QStringLiteral("GET /api/v1/accounts/verify_credentials") };
        // The account the new one replaced is ended on the server.
        if (!tokens.isEmpty())
            expected << QStringLiteral("POST /oauth/revoke");
        // The browser asked for these pages, not the program. What remains is the program's own
        // traffic, compared in order.
        requests.removeAll(QStringLiteral("GET /oauth/authorize"));
        EXPECT_EQ(requests, expected);
        tokens << settings.GetOAuthToken();
        EXPECT_EQ(StatusFor(tokens.constLast()), 200);
    }
    ASSERT_EQ(tokens.size(), 2);
    EXPECT_NE(tokens.at(0), tokens.at(1));
    // The token of the first pass was valid when that pass ended, so the 401 comes from its
    // revocation in the second.
    EXPECT_EQ(StatusFor(tokens.at(0)), 401);

    Authorization().Forget(ShowMessage, RunStep);
    EXPECT_TRUE(m_messages.m_messages.isEmpty());
    EXPECT_TRUE(settings.GetOAuthToken().isEmpty());
    EXPECT_TRUE(settings.GetScreenName().isEmpty());
    EXPECT_EQ(StatusFor(tokens.at(1)), 401);
}

// A refused code must fail the sign-in with exactly one message that ends in the server's reason,
// and leave no token behind. A JSON answer gives its error and description joined by a colon; an
// HTML page gives its text without the tags.
TEST_F(MastodonAuthorizationTest, RefusalsReachTheUserInTheServersWords)
{
    const struct
    {
        const char *name;
        QString path;
        QJsonObject fault;
        QString message;
    } cases[] = {
        { "token refused", QStringLiteral("/oauth/token"),
          { { "status", 400 },
            { "content_type", "application/json" },
            { "body", "{\"error\":\"invalid_grant\",\"error_description\":\"The grant is "
                      "invalid.\"}" } },
          QStringLiteral("認証に失敗しました。暗証番号が正しいか確かめてください。\n"
                         "サーバの応答: invalid_grant: The grant is invalid.") },
        { "token answer without JSON", QStringLiteral("/oauth/token"),
          { { "status", 502 }, { "content_type", "text/html" },
            { "body", "<html><body><h1>502 Bad Gateway</h1></body></html>" } },
          QStringLiteral("認証に失敗しました。暗証番号が正しいか確かめてください。\n"
                         "サーバの応答: 502 Bad Gateway") },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(m_pSim->ClearFaults());
        // No count is given, so the fault stays on the path until the next case clears it.
        ASSERT_GE(m_pSim->SetFault(c.path, QStringLiteral("status"), c.fault), 0);
        m_messages.m_messages.clear();
        EXPECT_EQ(RunFlow(false), CAuthorization::Result::Failed);
        EXPECT_EQ(m_messages.m_messages, QStringList { c.message });
        EXPECT_TRUE(CSettings::GetInstance().GetOAuthToken().isEmpty());
    }
}

// Forgetting removes the account here even when the server answers 503 to the revocation. The user
// gets one message about it, because the token goes on working on the server.
TEST_F(MastodonAuthorizationTest, RevocationTheServerDidNotConfirmIsToldAndTheAccountGoes)
{
    // The account is put into the settings directly, without the browser or the dialog.
    SignInToDemoAccount(*m_pSim);
    ASSERT_GE(m_pSim->SetFault(QStringLiteral("/oauth/revoke"), QStringLiteral("status"),
                               { { "status", 503 }, { "body", "{\"error\":\"busy\"}" } }),
              0);
    Authorization().Forget(ShowMessage, RunStep);
    ASSERT_EQ(m_messages.m_messages.size(), 1);
    EXPECT_TRUE(m_messages.m_messages.at(0).contains(QStringLiteral("取り消して")));
    EXPECT_TRUE(CSettings::GetInstance().GetOAuthToken().isEmpty());
    // The server still holds it, as the user was told.
    EXPECT_EQ(StatusFor(m_pSim->AccessToken()), 200);
}
