// SPDX-License-Identifier: MIT
#include "integration/ApiSim.h"
#include "service/Services.h"

#include <QJsonArray>
#include <QTcpServer>

#include <gtest/gtest.h>

namespace {

using Result = CAppPasswordSignIn::Result;

// Signing in with a handle and an app password against the simulator's PDS, which is its own
// entryway and PLC directory.
class BlueskySignInTest : public ::testing::Test
{
protected:
    // A fatal failure here makes GoogleTest skip the test body, so no test runs against a
    // simulator that did not come up; its output is printed as the reason.
    void SetUp() override { ASSERT_TRUE(m_sim.IsRunning()) << m_sim.Output().toStdString(); }

    CAppPasswordForm Form(const QString &handle, const QString &password) const
    {
        // The values go in by position, so their order matters. The entryway and the directory
        // both lead to the simulator, which keeps a sign-in off the public servers.
        return { handle, password, m_sim.BaseUrl().toStdString(),
            m_sim.Info().value("plc_directory").toString().toStdString() };
    }
    QString Handle() const { return m_sim.Info().value("handle").toString(); }
    QString AppPassword() const { return m_sim.Info().value("app_password").toString(); }

    // A fault answering status and body for the paths matching pattern.
    void Answer(const QString &pattern, int status, const QJsonObject &body)
    {
        // The body travels as JSON text inside the fault, hence the explicit content type. A
        // failed assertion leaves only this helper: the calling test goes on without the fault in
        // place.
        ASSERT_GE(
            m_sim.SetFault(pattern, QStringLiteral("status"),
                { { "status", status }, { "body", QString::fromUtf8(QJsonDocument(body).toJson()) },
                    { "content_type", "application/json" } }),
            0);
    }

    ApiSim m_sim { ApiSim::Flavour::Bluesky };
    // Constant and false, so no sign-in in these tests is cut short by a stop request.
    const std::atomic<bool> m_stop { false };
};

// Follows a sign-in through its three steps: the handle is resolved to a DID, the DID is looked up
// in the directory, and the session is opened. The log then shows what was really sent.
TEST_F(BlueskySignInTest, TheHandleAndAnAppPasswordOpenASessionOnThePdsOfTheHandle)
{
    // The second spelling adds a leading space, an "@" and capitals. Both must end in the same
    // account, so the form's text has to be trimmed, stripped and lowercased before use.
    for (const QString &typed : { Handle(), QStringLiteral(" @") + Handle().toUpper() }) {
        // The request counts below are for one sign-in. Without this the second pass would find
        // two handle lookups instead of one.
        m_sim.ClearLog();
        const CAppPasswordSignIn signIn
            = Services::SignInWithAppPassword(m_stop, Form(typed, AppPassword()));
        ASSERT_EQ(signIn.m_nResult, Result::SignedIn) << typed.toStdString();
        EXPECT_EQ(signIn.m_strPds, m_sim.ApiBase().toStdString());
        EXPECT_EQ(signIn.m_strDid, m_sim.Info().value("did").toString());
        EXPECT_EQ(signIn.m_account.m_strName, Handle());
        // Both tokens are JWTs, whose header is base64 of a JSON object: one that opens with {"
        // encodes to "ey".
        EXPECT_TRUE(signIn.m_account.m_strToken.startsWith(QLatin1String("ey")));
        EXPECT_TRUE(signIn.m_account.m_strTokenSecret.startsWith(QLatin1String("ey")));
        // The access token and the refresh token travel in separate fields; equal values would
        // mean that one was stored twice.
        EXPECT_NE(signIn.m_account.m_strToken, signIn.m_account.m_strTokenSecret);

        // The "@" never reaches the server, which would refuse it.
        const QJsonArray resolved
            = m_sim.Requests(QStringLiteral("/xrpc/com.atproto.identity.resolveHandle"));
        // Stops the test here if nothing was logged, since the lines below read the first entry.
        ASSERT_EQ(resolved.size(), 1);
        EXPECT_EQ(
            resolved[0].toObject().value("query").toObject().value("handle").toString(), Handle());
        EXPECT_EQ(resolved[0].toObject().value("status").toInt(), 200);
        EXPECT_EQ(m_sim.Requests(QStringLiteral("/did:plc:*")).size(), 1);
    }
}

TEST_F(BlueskySignInTest, EachFailureIsToldWithTheServersWords)
{
    const QString did = m_sim.Info().value("did").toString();
    // The id and the PDS entry are right for the account and only the handle is foreign, so the
    // case using this document can fail on nothing but the handle check.
    const QJsonObject document {
        { "id", did },
        { "alsoKnownAs", QJsonArray { "at://mallory.example.com" } },
        { "service",
            QJsonArray {
                QJsonObject { { "id", "#atproto_pds" }, { "type", "AtprotoPersonalDataServer" },
                    { "serviceEndpoint", m_sim.BaseUrl() } } } },
    };
    const struct
    {
        const char *name;
        // Sets the server up; may be empty.
        std::function<void()> arrange;
        QString handle;
        QString password;
        Result result;
        // The expected reason is "error: message" when the server sent both, the message alone
        // when it sent no error name, and empty when the client found the fault by itself, as with
        // " @ ".
        QString reason;
    } cases[] = {
        { "a wrong app password", {}, Handle(), QStringLiteral("aaaa-bbbb-cccc-dddd"),
            Result::WrongPassword,
            QStringLiteral("AuthenticationRequired: Invalid identifier or password") },
        { "an unknown handle", {}, QStringLiteral("nobody.bsky.sim"), AppPassword(),
            Result::HandleNotFound, QStringLiteral("HandleNotFound: Unable to resolve handle") },
        { "no handle at all", {}, QStringLiteral(" @ "), AppPassword(), Result::BadHandle, {} },
        { "an account that asks for a code by mail",
            [&] {
                // The fault answers whatever password is sent, so the outcome depends on the reply
                // and not on the password in this row.
                Answer(QStringLiteral("/xrpc/com.atproto.server.createSession"), 401,
                    { { "error", "AuthFactorTokenRequired" },
                        { "message", "A sign in code has been sent to your email address" } });
            },
            Handle(), QStringLiteral("the-main-password"), Result::NeedsAppPassword,
            QStringLiteral("AuthFactorTokenRequired: A sign in code has been sent to your email "
                           "address") },
        { "a DID the directory does not know",
            [&] {
                Answer(QStringLiteral("/did:plc:*"), 404, { { "message", "DID not registered" } });
            },
            Handle(), AppPassword(), Result::BadDidDocument, QStringLiteral("DID not registered") },
        { "a document that does not name the handle",
            [&] { Answer(QStringLiteral("/did:plc:*"), 200, document); }, Handle(), AppPassword(),
            Result::HandleNotInDocument, {} },
        { "a session of another account",
            [&] {
                // A successful answer with tokens, but for a DID other than the one the handle
                // resolved to. The tokens must be dropped, which the last check of the loop
                // confirms.
                Answer(QStringLiteral("/xrpc/com.atproto.server.createSession"), 200,
                    { { "did", "did:plc:aaaaaaaaaaaaaaaaaaaaaaaa" },
                        { "handle", "mallory.example.com" }, { "accessJwt", "a" },
                        { "refreshJwt", "r" } });
            },
            Handle(), AppPassword(), Result::OtherAccount, {} },
        { "an entryway that fails",
            [&] {
                // Same endpoint as the unknown handle, but a server error must come out as Refused
                // and not as HandleNotFound.
                Answer(QStringLiteral("/xrpc/com.atproto.identity.resolveHandle"), 500,
                    { { "error", "InternalServerError" }, { "message", "Internal Server Error" } });
            },
            Handle(), AppPassword(), Result::Refused,
            QStringLiteral("InternalServerError: Internal Server Error") },
    };
    for (const auto &c : cases) {
        // Removes the previous row's fault; otherwise it could answer this row too, and rows
        // without an arrange step need the simulator's own replies.
        ASSERT_TRUE(m_sim.ClearFaults());
        if (c.arrange)
            c.arrange();
        const CAppPasswordSignIn signIn
            = Services::SignInWithAppPassword(m_stop, Form(c.handle, c.password));
        // Expectations rather than assertions, so one failing row does not hide the rows after it;
        // the name tells which row it was.
        EXPECT_EQ(signIn.m_nResult, c.result) << c.name;
        EXPECT_EQ(signIn.m_strReason, c.reason) << c.name;
        EXPECT_TRUE(signIn.m_account.m_strToken.isEmpty()) << c.name;
    }
}

TEST_F(BlueskySignInTest, AnEntrywayThatDoesNotAnswerIsUnreachable)
{
    // A port that was free a moment ago: nothing listens there.
    QTcpServer closed;
    // No port is given, so the system picks a free one. It has to be read before close(), after
    // which serverPort() returns 0.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const QString entryway = QStringLiteral("http://127.0.0.1:%1").arg(closed.serverPort());
    closed.close();
    CAppPasswordForm form = Form(Handle(), AppPassword());
    // Only the entryway is replaced; the directory still points at the running simulator, so the
    // failure belongs to the first step.
    form.m_strEntryway = entryway.toStdString();
    const CAppPasswordSignIn signIn = Services::SignInWithAppPassword(m_stop, form);
    EXPECT_EQ(signIn.m_nResult, Result::Unreachable);
    // The result names the server that could not be reached, in the same form as it was entered.
    EXPECT_EQ(signIn.m_strServer, entryway);
}

} // namespace
