// SPDX-License-Identifier: MIT
#include "account/LoopbackRedirect.h"
#include "account/LoopbackClient.h"

#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Checks CLoopbackRedirect over real connections to the port it listens on. The fixture starts
// listening, sets the expected state and counts the Answered signals; ExchangeWithLoopback then
// plays the browser while its event loop lets the redirect answer on the same thread. Refused
// requests must leave it waiting, while a code or a server's refusal with the right state ends the
// wait and closes the port.
QByteArray StatusLine(const QByteArray &answer)
{
    return answer.left(answer.indexOf("\r\n"));
}

class LoopbackRedirectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Listening comes first because the address read below contains the port. A fatal failure
        // here also keeps the test body from running.
        ASSERT_TRUE(m_redirect.Listen());
        m_redirect.Expect(QStringLiteral("st-1"));
        QObject::connect(&m_redirect, &CLoopbackRedirect::Answered, [this] { ++m_nAnswered; });
        const QUrl uri(m_redirect.RedirectUri());
        EXPECT_EQ(uri.scheme(), QStringLiteral("http"));
        EXPECT_EQ(uri.host(), QStringLiteral("127.0.0.1"));
        EXPECT_EQ(uri.path(), QStringLiteral("/callback"));
        // Kept apart because RedirectUri is empty after closing, yet a test still needs the port
        // to see that nothing listens there.
        m_nPort = static_cast<quint16>(uri.port());
    }

    CLoopbackRedirect m_redirect;
    quint16 m_nPort = 0;
    int m_nAnswered = 0;
};

} // namespace

// Sends the refused requests and then a good one to the same redirect, which shows that stray
// requests neither end the wait nor spoil it.
TEST_F(LoopbackRedirectTest, OnlyItsPathWithTheStateSentIsTaken)
{
    const struct
    {
        const char *name;
        // Each request misses in one respect. "st-10" begins with the expected "st-1", so a prefix
        // comparison would let it in. The endless header never reaches its blank line and exceeds
        // MaxRequestBytes, so it must be refused without waiting for its end.
        QByteArray request;
    } refused[] = {
        { "no state", LoopbackGet("/callback?code=c1") },
        { "another state", LoopbackGet("/callback?code=c1&state=st-2") },
        { "the state as a prefix", LoopbackGet("/callback?code=c1&state=st-10") },
        { "another path", LoopbackGet("/other?code=c1&state=st-1") },
        { "the path with a slash", LoopbackGet("/callback/?code=c1&state=st-1") },
        { "no query", LoopbackGet("/callback") },
        { "neither code nor error", LoopbackGet("/callback?state=st-1") },
        { "a POST", "POST /callback?code=c1&state=st-1 HTTP/1.1\r\nContent-Length: 0\r\n\r\n" },
        { "no HTTP version", "GET /callback?code=c1&state=st-1\r\n\r\n" },
        { "an endless header", "GET /callback?code=c1&state=st-1 HTTP/1.1\r\nX: "
              + QByteArray(CLoopbackRedirect::MaxRequestBytes, 'a') },
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.name);
        const QByteArray answer = ExchangeWithLoopback(m_nPort, c.request);
        EXPECT_EQ(StatusLine(answer), "HTTP/1.1 400 Bad Request");
        EXPECT_FALSE(m_redirect.HasAnswer());
        EXPECT_TRUE(m_redirect.IsListening());
    }
    EXPECT_EQ(m_nAnswered, 0);

    // Percent escapes are decoded in the code: "a%2Bb%3D" becomes "a+b=".
    const QByteArray answer
        = ExchangeWithLoopback(m_nPort, LoopbackGet("/callback?code=a%2Bb%3D&state=st-1"));
    EXPECT_EQ(StatusLine(answer), "HTTP/1.1 200 OK");
    EXPECT_TRUE(answer.contains("Content-Type: text/html; charset=utf-8\r\n"));
    EXPECT_TRUE(answer.contains("このウィンドウは閉じてかまいません")) << answer.toStdString();
    EXPECT_EQ(m_nAnswered, 1);
    EXPECT_TRUE(m_redirect.HasAnswer());
    EXPECT_EQ(m_redirect.Code(), QStringLiteral("a+b="));
    EXPECT_TRUE(m_redirect.Error().isEmpty());

    // Nothing listens any more: a reload or a second tab finds the port closed.
    EXPECT_FALSE(m_redirect.IsListening());
    // An empty answer means the connection was refused, so the later "c2" cannot replace the code
    // already taken.
    EXPECT_TRUE(
        ExchangeWithLoopback(m_nPort, LoopbackGet("/callback?code=c2&state=st-1")).isEmpty());
    EXPECT_EQ(m_redirect.Code(), QStringLiteral("a+b="));
    EXPECT_EQ(m_nAnswered, 1);
}

// Both "+" and "%20" in the description become spaces, and the error name is put in front with a
// colon.
TEST_F(LoopbackRedirectTest, ServersRefusalEndsTheWaitWithItsWords)
{
    const QByteArray answer = ExchangeWithLoopback(m_nPort,
        LoopbackGet("/callback?error=access_denied&error_description=The+resource+owner%20denied"
            "&state=st-1"));
    // Still 200, since the request itself is valid and carries the right state; only the page's
    // text tells the user of the refusal.
    EXPECT_EQ(StatusLine(answer), "HTTP/1.1 200 OK");
    EXPECT_TRUE(answer.contains("認証されませんでした")) << answer.toStdString();
    EXPECT_EQ(m_nAnswered, 1);
    EXPECT_TRUE(m_redirect.Code().isEmpty());
    EXPECT_EQ(m_redirect.Error(), QStringLiteral("access_denied: The resource owner denied"));
    EXPECT_FALSE(m_redirect.IsListening());
}

// The spare socket stays open and silent during the exchange, so the redirect must serve
// connections independently and not wait for the first one to speak.
TEST_F(LoopbackRedirectTest, SpareConnectionThatSendsNothingDoesNotBlockTheBrowser)
{
    QTcpSocket spare;
    spare.connectToHost(QHostAddress::LocalHost, m_nPort);
    ASSERT_TRUE(spare.waitForConnected(10000));
    const QByteArray answer
        = ExchangeWithLoopback(m_nPort, LoopbackGet("/callback?code=c1&state=st-1"));
    EXPECT_EQ(StatusLine(answer), "HTTP/1.1 200 OK");
    EXPECT_EQ(m_redirect.Code(), QStringLiteral("c1"));
}

// Expect is not called here, so a request with a blank state must not pass as a match for a state
// not yet set.
TEST(LoopbackRedirectNoStateTest, NothingIsTakenBeforeTheStateIsKnown)
{
    CLoopbackRedirect redirect;
    ASSERT_TRUE(redirect.Listen());
    const quint16 port = static_cast<quint16>(QUrl(redirect.RedirectUri()).port());
    EXPECT_EQ(StatusLine(ExchangeWithLoopback(port, LoopbackGet("/callback?code=c1&state="))),
              "HTTP/1.1 400 Bad Request");
    EXPECT_FALSE(redirect.HasAnswer());
    redirect.Close();
    EXPECT_TRUE(redirect.RedirectUri().isEmpty());
}
