// SPDX-License-Identifier: MIT
#include "integration/ApiSim.h"
#include "service/HttpClient.h"
#include "service/twitter/Endpoints.h"
#include "service/twitter/OAuth.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// Runs the HTTP client against a simulated server and checks both what the caller gets back and
// what the server logged. A test plants a fault or a fixed answer on a path, then asks for that
// path through FetchUrl for text, FetchUrlData for bytes or SendRequest for status, body and
// headers. The fault must be in place before the request, and the request log is read after it.
// The tests share no server: the simulator belongs to the fixture, which is built anew for each
// test.
const QString TimelinePath = QStringLiteral("/1/statuses/home_timeline.xml");
// A timeline's limit: the sizes below are far above the default one.
constexpr std::size_t TimelineMaxBytes = 8u * 1024 * 1024;

// Googletest builds a new fixture for each test, so faults and logged requests of one test do not
// reach the next.
class HttpClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here makes googletest skip the test body, so no test runs against a
        // server that did not start. The simulator's own output is printed as the reason.
        ASSERT_TRUE(m_sim.IsRunning()) << m_sim.Output().toStdString();
    }

    // Signs the home timeline's address with the keys and token the simulator gave out. The tests
    // call it again for each request instead of keeping one signed address.
    QString SignedTimelineUrl()
    {
        // The c_str() pointers passed below point into these two strings, which outlive the call.
        const std::string token = m_sim.AccessToken().toStdString();
        const std::string secret = m_sim.AccessTokenSecret().toStdString();
        return MakeSignedUrl(m_sim.ConsumerKey().toStdString(),
            m_sim.ConsumerSecret().toStdString(),
            Endpoints::HomeTimeline(m_sim.RestBase().toStdString()), token.c_str(), secret.c_str());
    }

    // The path serves twice: as the key a fault is planted on and, through m_sim.Url, as the
    // address asked for. Both must name the same user or the fault would not be met.
    QString ImagePath() const
    {
        return QStringLiteral("/profile_images/%1/icon_normal.png").arg(m_sim.UserId());
    }

    ApiSim m_sim;
};

// The result follows the body, not the status: a 401 with a body gives true, a 500 without one
// gives false. A connection cut after some bytes still gives true with what arrived, while a body
// over the limit gives false and nothing at all.
TEST_F(HttpClientTest, FetchUrlFollowsTheBodyRulesUnderFaults)
{
    const struct
    {
        const char *m_pName;
        const char *m_pFault;
        QJsonObject m_parameters;
        bool m_bResult;
        // What the body must be: exact text, or (when empty) checked below by name.
        std::string m_strBody;
    } cases[] = {
        { "error status with a body", "status",
            { { "status", 401 }, { "body", "<hash><error>Invalid</error></hash>" } }, true,
            "<hash><error>Invalid</error></hash>" },
        { "error status without a body", "status", { { "status", 500 } }, false, "" },
        { "empty body", "empty", {}, false, "" },
        { "break after the first piece", "close_after", { { "bytes", 100 } }, true, "" },
        { "garbage with zero bytes", "garbage", { { "bytes", 4096 } }, true, "" },
        { "oversized body with its length", "large", { { "mb", 9 } }, false, "" },
        { "oversized body without a length", "large", { { "mb", 9 }, { "no_length", true } },
            false, "" },
        { "large body within the limit", "large", { { "mb", 2 }, { "no_length", true } }, true,
            "" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.m_pName);
        // A fault an earlier case left unused would otherwise still be waiting on the same path.
        ASSERT_TRUE(m_sim.ClearFaults());
        // The table is const, so the count is added to a copy. It limits the fault to one request.
        QJsonObject parameters = c.m_parameters;
        parameters.insert("count", 1);
        ASSERT_GE(m_sim.SetFault(TimelinePath, c.m_pFault, parameters), 0);

        // Old text in the buffer shows that a call replaces it: a failure must leave it empty, and
        // a success must not append to it.
        std::string body = "stale";
        // The limit is 8 MiB, or 8388608 bytes. The 9 MiB bodies (9437184) pass it with or without
        // a length announced, and the 2 MiB body stays below it.
        EXPECT_EQ(FetchUrl(SignedTimelineUrl(), body, nullptr, TimelineMaxBytes), c.m_bResult);
        if (!c.m_bResult) {
            EXPECT_TRUE(body.empty());
        } else if (!c.m_strBody.empty()) {
            EXPECT_EQ(body, c.m_strBody);
        } else if (std::string(c.m_pFault) == "close_after") {
            EXPECT_EQ(body.size(), 100u);
            // Searching backwards from position 0 can only match at the very start, so this asks
            // whether the body begins with the XML declaration.
            EXPECT_EQ(body.rfind("<?xml", 0), 0u) << body;
        } else if (std::string(c.m_pFault) == "garbage") {
            // Each zero byte cuts its piece, so less than all arrives and no zero at all.
            EXPECT_LT(body.size(), 4096u);
            EXPECT_EQ(body.find('\0'), std::string::npos);
        } else {
            EXPECT_EQ(body.size(), 2u * 1024 * 1024);
            // The size alone would also fit filler, so this looks for the timeline's root element.
            EXPECT_NE(body.find("<statuses"), std::string::npos);
        }
    }
}

// The byte variant must hand over what the server sent unchanged. The same garbage fault that
// leaves FetchUrl with fewer than 4096 bytes must give all 4096 here.
TEST_F(HttpClientTest, FetchUrlDataKeepsEveryByte)
{
    QByteArray expected;
    // The reference copy comes from the simulator's helper and not from the function under test,
    // so an error in the latter cannot hide in both.
    ASSERT_EQ(ApiSim::HttpGet(m_sim.Url(ImagePath()), &expected), 200);

    QByteArray data = "stale";
    EXPECT_TRUE(FetchUrlData(m_sim.Url(ImagePath()), data, TimelineMaxBytes));
    EXPECT_EQ(data, expected);

    // Zero bytes are data here, not the end of a piece.
    ASSERT_GE(m_sim.SetFault(ImagePath(), "garbage", { { "bytes", 4096 }, { "count", 1 } }), 0);
    EXPECT_TRUE(FetchUrlData(m_sim.Url(ImagePath()), data, TimelineMaxBytes));
    EXPECT_EQ(data.size(), 4096);
    EXPECT_TRUE(data.contains('\0'));
}

// The byte variant keeps the same body rules as FetchUrl: a 404 with a body gives true, an empty
// body gives false, and a failure empties the buffer. The last two cases place the limit itself.
TEST_F(HttpClientTest, FetchUrlDataFailures)
{
    const struct
    {
        const char *m_pName;
        const char *m_pFault;
        QJsonObject m_parameters;
        // The largest body accepted, that size included: with a limit of 4, the body "1234" gives
        // true and "12345" gives false.
        std::size_t m_nMaxBytes;
        bool m_bResult;
    } cases[] = {
        { "empty body", "empty", {}, TimelineMaxBytes, false },
        { "not found with a body", "status", { { "status", 404 }, { "body", "Not found" } },
          TimelineMaxBytes, true },
        { "break after the first piece", "close_after", { { "bytes", 20 } }, TimelineMaxBytes,
          true },
        { "oversized body", "large", { { "mb", 9 }, { "no_length", true } }, TimelineMaxBytes,
          false },
        { "one byte over its own limit", "status", { { "status", 200 }, { "body", "12345" } }, 4,
          false },
        { "exactly its own limit", "status", { { "status", 200 }, { "body", "1234" } }, 4, true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.m_pName);
        ASSERT_TRUE(m_sim.ClearFaults());
        QJsonObject parameters = c.m_parameters;
        parameters.insert("count", 1);
        ASSERT_GE(m_sim.SetFault(ImagePath(), c.m_pFault, parameters), 0);
        QByteArray data = "stale";
        EXPECT_EQ(FetchUrlData(m_sim.Url(ImagePath()), data, c.m_nMaxBytes), c.m_bResult);
        if (!c.m_bResult) {
            EXPECT_TRUE(data.isEmpty());
        } else if (std::string(c.m_pFault) == "close_after") {
            EXPECT_EQ(data.size(), 20);
        }
    }
}

// One thread waits in the fetch while another raises the flag after 300 ms. The fetch must notice
// it although no byte arrives, both before the answer has begun and in the middle of a body.
TEST_F(HttpClientTest, StopFlagAbandonsASilentServer)
{
    const struct
    {
        const char *m_pName;
        const char *m_pFault;
        QJsonObject m_parameters;
    } cases[] = {
        { "no answer at all", "hang", {} },
        { "silent after part of the body", "stall_after", { { "bytes", 100 } } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.m_pName);
        ASSERT_TRUE(m_sim.ClearFaults());
        ASSERT_GE(m_sim.SetFault(TimelinePath, c.m_pFault, c.m_parameters), 0);
        // The image path gets the fault too, for the second fetch below. No count is given in this
        // test, so the faults are not limited to one request.
        ASSERT_GE(m_sim.SetFault(ImagePath(), c.m_pFault, c.m_parameters), 0);

        std::atomic<bool> stop { false };
        Clock::time_point stoppedAt;
        std::thread stopper([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            // The time is stored before the flag is raised, so a fetch that ended because it saw
            // the flag finds the time already written, even before the thread is joined.
            stoppedAt = Clock::now();
            stop = true;
        });
        std::string body;
        EXPECT_FALSE(FetchUrl(SignedTimelineUrl(), body, &stop));
        // Taken before the join, so the wait for the other thread does not count as delay.
        const Clock::duration late = Clock::now() - stoppedAt;
        stopper.join();
        EXPECT_TRUE(body.empty());
        // The bound covers the time from raising the flag to the return, not the 300 ms of waiting
        // before it.
        EXPECT_LT(late, std::chrono::seconds(1));

        // A flag already set fails at once, before anything is sent.
        QByteArray data;
        EXPECT_FALSE(FetchUrlData(m_sim.Url(ImagePath()), data, TimelineMaxBytes, &stop));
    }
}

TEST_F(HttpClientTest, RedirectsAreFollowedUpToALimit)
{
    QByteArray expected;
    ASSERT_EQ(ApiSim::HttpGet(m_sim.Url(ImagePath()), &expected), 200);
    ASSERT_GE(m_sim.SetFault("/moved.png", "redirect", { { "location", ImagePath() } }), 0);
    // This path points at itself, so only the client's own limit can end the chain.
    ASSERT_GE(m_sim.SetFault("/loop.png", "redirect", { { "location", "/loop.png" } }), 0);

    QByteArray moved;
    EXPECT_TRUE(FetchUrlData(m_sim.Url("/moved.png"), moved, TimelineMaxBytes));
    EXPECT_EQ(moved, expected);

    std::string body;
    EXPECT_FALSE(FetchUrl(m_sim.Url("/loop.png"), body));
    // The log counts the first request as well: ten redirects followed make 11 entries. The range
    // also lets a client pass that stops one request earlier.
    const qsizetype loops = m_sim.Requests("/loop.png").size();
    EXPECT_GE(loops, 10);
    EXPECT_LE(loops, 11);
}

TEST_F(HttpClientTest, RequestCarriesPathQueryAndAgentOnly)
{
    ASSERT_GE(m_sim.SetFault("/echo", "status", { { "status", 200 }, { "body", "ok" } }), 0);
    std::string body;
    // The query is already escaped and must go out as it stands. Were %26 turned into & on the
    // way, q would end at "a b" and c would become a parameter of its own.
    ASSERT_TRUE(FetchUrl(m_sim.Url("/echo?since_id=5&q=a%20b%26c"), body));
    EXPECT_EQ(body, "ok");

    const QJsonArray requests = m_sim.Requests("/echo");
    ASSERT_EQ(requests.size(), 1);
    const QJsonObject request = requests[0].toObject();
    EXPECT_EQ(request.value("user_agent").toString(), "rivedidizav");
    const QJsonObject query = request.value("query").toObject();
    EXPECT_EQ(query.value("since_id").toString(), "5");
    EXPECT_EQ(query.value("q").toString(), "a b&c");
    // What any request must carry, and nothing of our own: no Accept either.
    QStringList headers;
    // The log holds each header as a pair of name and value, so the first element is the name.
    for (const QJsonValue header : request.value("headers").toArray())
        headers << header.toArray().at(0).toString();
    EXPECT_EQ(headers, QStringList({ "Host", "User-Agent" }));
}

// An address taken from an answer may hold a raw space; it is escaped, not refused.
TEST_F(HttpClientTest, BytesAUrlMayNotHoldAreEscaped)
{
    // The fault takes a pattern because the path is sent in escaped form, which differs from the
    // text written below.
    ASSERT_GE(m_sim.SetFault("/echo/*", "status", { { "status", 200 }, { "body", "ok" } }), 0);
    std::string body;
    // The space becomes %20, the quote %22, the angle brackets %3C and %3E, and the two UTF-8
    // bytes of the accented letter %C3%A9. The %41 is an escape already and stays, neither decoded
    // to A nor escaped again to %2541.
    ASSERT_TRUE(FetchUrl(m_sim.Url(QString::fromUtf8("/echo/a b\"<\xC3\xA9>%41?q=x y")), body));
    EXPECT_EQ(body, "ok");

    const QJsonArray requests = m_sim.Requests("/echo/*");
    ASSERT_EQ(requests.size(), 1);
    const QJsonObject request = requests[0].toObject();
    EXPECT_EQ(request.value("path").toString(), "/echo/a%20b%22%3C%C3%A9%3E%41");
    // The log gives query values decoded, unlike the path, so the space comes back as a space.
    EXPECT_EQ(request.value("query").toObject().value("q").toString(), "x y");
}

TEST_F(HttpClientTest, OnlyWebSchemesAreFetched)
{
    std::string body;
    // The refusal must come from the scheme: on many Linux systems this file exists and can be
    // read.
    EXPECT_FALSE(FetchUrl(QStringLiteral("file:///etc/hostname"), body));
    EXPECT_TRUE(body.empty());
    // Port 1 is privileged and unused here, so nothing answers.
    EXPECT_FALSE(FetchUrl(QStringLiteral("http://127.0.0.1:1/"), body));
}

} // namespace

// SendRequest reports more than the fetch functions do: an error status is an answer like any
// other, so m_bArrived is true and the caller reads 422 from m_nStatus.
TEST_F(HttpClientTest, SendRequestGivesStatusBodyAndHeaders)
{
    ASSERT_GE(m_sim.SetFault("/apps",
                  "status",
                  { { "status", 422 }, { "body", "{\"error\":\"no\"}" },
                    { "content_type", "application/json" } }),
        0);
    CHttpRequest request(m_sim.Url("/apps"));
    request.m_headers = { "Content-Type: application/json" };
    const CHttpResponse response = SendRequest(request);
    EXPECT_TRUE(response.m_bArrived);
    EXPECT_EQ(response.m_nStatus, 422);
    EXPECT_EQ(response.m_strBody, "{\"error\":\"no\"}");
    // The answer's headers are keyed by lower-case name, whatever case the server sent.
    EXPECT_EQ(response.m_headers.count("content-type"), 1u);
    EXPECT_EQ(response.m_headers.at("content-type"), "application/json");

    const QJsonArray requests = m_sim.Requests("/apps");
    ASSERT_EQ(requests.size(), 1);
    bool json = false;
    // The whole pair is compared, so the header must arrive with its exact name and value, not
    // just be present.
    for (const QJsonValue header : requests[0].toObject().value("headers").toArray())
        json = json || header.toArray() == QJsonArray({ "Content-Type", "application/json" });
    EXPECT_TRUE(json);
}

TEST_F(HttpClientTest, SendRequestFailsWithoutAnAnswerOrOverItsCap)
{
    ASSERT_GE(m_sim.SetFault("/big", "large", { { "mb", 1 } }), 0);
    CHttpRequest big(m_sim.Url("/big"));
    big.m_nMaxBytes = 1024;
    // The server does answer, but 1 MiB is far over the cap of 1024 bytes, and an answer over the
    // cap counts as not arrived.
    EXPECT_FALSE(SendRequest(big).m_bArrived);
    // Nothing listens on port 1.
    EXPECT_FALSE(SendRequest(CHttpRequest(QStringLiteral("http://127.0.0.1:1/"))).m_bArrived);
    // The flag is set before the call, so the request must be given up at once.
    std::atomic<bool> stop { true };
    EXPECT_FALSE(SendRequest(CHttpRequest(m_sim.Url("/echo")), &stop).m_bArrived);
}

TEST_F(HttpClientTest, SendRequestPostsWithItsMethod)
{
    // This flavour takes no POST outside its OAuth paths: the refusal shows the method arrived.
    CHttpRequest request(m_sim.Url(TimelinePath));
    request.m_strMethod = "POST";
    request.m_strBody = "{}";
    const CHttpResponse response = SendRequest(request);
    ASSERT_TRUE(response.m_bArrived);
    EXPECT_EQ(response.m_nStatus, 405);
}

// A bearer token is the account itself: a redirect to another host must not take it along.
TEST_F(HttpClientTest, AuthorizationHeaderStaysWithItsHost)
{
    // The same simulator on the same port under another host name. To the client that is a
    // different host, although both names lead to this machine.
    const QString elsewhere = QString(m_sim.BaseUrl()).replace("127.0.0.1", "localhost");
    ASSERT_GE(m_sim.SetFault("/here", "redirect", { { "location", elsewhere + "/there" } }), 0);
    ASSERT_GE(m_sim.SetFault("/there", "status", { { "status", 200 }, { "body", "ok" } }), 0);
    CHttpRequest request(m_sim.Url("/here"));
    request.m_headers = { "Authorization: Bearer t0ken" };
    const CHttpResponse response = SendRequest(request);
    ASSERT_TRUE(response.m_bArrived);
    // The body proves that the redirect was followed. Without it, a missing header could just mean
    // that the second request was not made.
    EXPECT_EQ(response.m_strBody, "ok");
    const QJsonArray requests = m_sim.Requests("/there");
    ASSERT_EQ(requests.size(), 1);
    for (const QJsonValue header : requests[0].toObject().value("headers").toArray())
        EXPECT_NE(header.toArray().at(0).toString().toLower(), "authorization");
}
