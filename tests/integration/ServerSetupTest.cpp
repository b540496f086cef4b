// SPDX-License-Identifier: MIT
#include "account/ServerSetup.h"
#include "QtPrinters.h"
#include "integration/ApiSim.h"
#include "service/HttpClient.h"
#include "service/Services.h"
#include "settings/AppConfig.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <vector>

namespace {

// The stop flag handed to each call that takes one. It is constant and false, so no request here
// ends because it was told to stop, and each result comes from the server's answer or the lack of
// one.
const std::atomic<bool> NoStop { false };

// The arguments of one SetFault call, kept as data so that a case can list the faults it needs
// before its simulator exists. The path may be a pattern, such as "*" for the web page served
// everywhere.
struct CFault
{
    const char *path;
    const char *type;
    QJsonObject parameters;
};

// A loopback port where nothing listens.
QString ClosedPort()
{
    // Listening without naming a port lets the system pick a free one. The server closes when it
    // goes out of scope, so the number returned belongs to a port just given up. An empty string
    // means that listening failed, and the caller has to check for it.
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost))
        return QString();
    return QString::number(server.serverPort());
}

// Each case starts a simulator of its flavour, lays its faults over it and runs one discovery from
// the root address. All fields of the result are then compared, so a case also shows which of them
// stay empty.
TEST(ServerDiscoveryTest, TheAddressTellsWhatTheServerSpeaks)
{
    const QJsonObject apiV1Version { { "status", 200 },
        { "body", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<version>2.0.1</version>\n" },
        { "content_type", "application/xml; charset=utf-8" } };
    // The status is 200, as for a real answer, so the status alone can't tell an API from a web
    // site. The case expects HtmlPage instead of Found.
    const QJsonObject webPage { { "status", 200 },
        { "body", "<!DOCTYPE html>\n<html><body><h1>Welcome</h1></body></html>\n" },
        { "content_type", "text/html; charset=utf-8" } };
    // A server that wants a sign-in even for its instance document. The result is Refused, with
    // the status and the text of the error member passed on.
    const QJsonObject closed { { "status", 401 },
        { "body", "{\"error\":\"This method requires an authenticated user\"}" },
        { "content_type", "application/json" } };
    const struct
    {
        const char *name;
        ApiSim::Flavour flavour;
        std::vector<CFault> faults;
        CDiscovery::Result result;
        // The API base and version segment found, from the simulator's root.
        std::function<QString(const ApiSim &sim)> apiBase;
        // These defaults are the values expected where a case names none: no kind without a server
        // found, and no status or reason unless the server refused.
        const char *kind = "";
        long status = 0;
        const char *reason = "";
    } cases[] = {
        { "a Mastodon-API server", ApiSim::Flavour::Mastodon, {}, CDiscovery::Result::Found,
            [](const ApiSim &sim) { return sim.BaseUrl(); }, CAppConfig::KindMastodon },
        { "a redirect to the server's own name", ApiSim::Flavour::Mastodon, {},
            CDiscovery::Result::Found,
            [](const ApiSim &sim) {
                return QString(sim.BaseUrl())
                    .replace(QLatin1String("127.0.0.1"), QLatin1String("localhost"));
            },
            CAppConfig::KindMastodon },
        { "GNU social's version document", ApiSim::Flavour::GnuSocial,
            { { "/api/statusnet/version.xml", "status", apiV1Version } }, CDiscovery::Result::Found,
            [](const ApiSim &sim) { return sim.BaseUrl() + QLatin1String("/api"); },
            CAppConfig::KindTwitter },
        { "a web page on every path", ApiSim::Flavour::Twitter, { { "*", "status", webPage } },
            CDiscovery::Result::HtmlPage, {} },
        { "a server that answers no stranger", ApiSim::Flavour::Mastodon,
            { { "/api/v1/instance", "status", closed } }, CDiscovery::Result::Refused, {}, "", 401,
            "This method requires an authenticated user" },
        { "neither API", ApiSim::Flavour::Twitter, {}, CDiscovery::Result::NotFound, {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new simulator for each case, since the flavour is set when it is made and the faults
        // of the case before must not remain.
        ApiSim sim(c.flavour);
        ASSERT_TRUE(sim.IsRunning()) << sim.Output().toStdString();
        // A copy, because the cases are constant and the redirect can be added only now: its
        // location holds the simulator's port, which isn't known before it runs.
        std::vector<CFault> faults = c.faults;
        // The case is picked by its name, compared as text. Renaming it in the table alone would
        // leave out the redirect, and the base found would then no longer match.
        if (std::string_view(c.name) == "a redirect to the server's own name")
            faults.push_back({ "/api/v1/instance", "redirect",
                { { "count", 1 }, { "location", c.apiBase(sim) + "/api/v1/instance" } } });
        // A negative number means that the fault wasn't set; going on would test the plain
        // simulator under the case's name.
        for (const CFault &fault : faults)
            ASSERT_GE(sim.SetFault(fault.path, fault.type, fault.parameters), 0);

        const CDiscovery found = Services::Discover(NoStop, sim.BaseUrl().toStdString());

        EXPECT_EQ(found.m_nResult, c.result);
        EXPECT_EQ(found.m_strKind, c.kind);
        // Cases that find nothing leave apiBase empty, and calling an empty std::function throws,
        // so it is tested before the call. Those cases expect an empty base.
        EXPECT_EQ(QString::fromStdString(found.m_strApiBase),
            c.apiBase && c.result == CDiscovery::Result::Found ? c.apiBase(sim) : QString());
        EXPECT_EQ(found.m_strApiVersion, "");
        EXPECT_EQ(found.m_nStatus, c.status);
        EXPECT_EQ(found.m_strReason, QString::fromUtf8(c.reason));
    }
}

// Both addresses name the same closed port. The ftp one must be reported as a bad address and the
// http one as unreachable, so the two failures stay apart.
TEST(ServerDiscoveryTest, AnAddressNobodyAnswersAtIsUnreachable)
{
    const QString port = ClosedPort();
    ASSERT_FALSE(port.isEmpty());
    const struct
    {
        const char *address;
        CDiscovery::Result result;
    } cases[] = {
        { "ftp://127.0.0.1:%1/", CDiscovery::Result::BadAddress },
        { "http://127.0.0.1:%1", CDiscovery::Result::Unreachable },
    };
    for (const auto &c : cases) {
        const QString address = QString::fromUtf8(c.address).arg(port);
        SCOPED_TRACE(address.toStdString());
        EXPECT_EQ(Services::Discover(NoStop, address.toStdString()).m_nResult, c.result);
    }
}

// The last request the simulator logged for path.
QJsonObject LastRequest(const ApiSim &sim, const QString &path)
{
    // An empty object stands for no request. Values read from it are undefined and become empty
    // strings, so the caller's comparisons fail instead of the test crashing.
    const QJsonArray requests = sim.Requests(path);
    return requests.isEmpty() ? QJsonObject() : requests.last().toObject();
}

// The log holds each header as a pair of name and value. Names are compared without case, as HTTP
// has them, the first match wins, and a missing header gives an empty string.
QString Header(const QJsonObject &request, const QString &name)
{
    for (const QJsonValue &header : request.value("headers").toArray()) {
        const QJsonArray pair = header.toArray();
        if (pair.at(0).toString().compare(name, Qt::CaseInsensitive) == 0)
            return pair.at(1).toString();
    }
    return QString();
}

// First the registration request is read back from the simulator's log, then the client it
// returned is put to use: once for a token and once for each redirect address.
TEST(ClientRegistrationTest, TheProgramRegistersItselfWithAJsonBodyAndItsClientWorks)
{
    ApiSim sim(ApiSim::Flavour::Mastodon);
    ASSERT_TRUE(sim.IsRunning()) << sim.Output().toStdString();

    const CClientRegistration registration
        = Services::RegisterClient(NoStop, sim.BaseUrl().toStdString());

    // An ASSERT, because the requests further down need the id and secret of a registration that
    // succeeded.
    ASSERT_EQ(registration.m_nResult, CClientRegistration::Result::Registered);
    EXPECT_FALSE(registration.m_strClientId.empty());
    EXPECT_FALSE(registration.m_strClientSecret.empty());
    const QJsonObject request = LastRequest(sim, QStringLiteral("/api/v1/apps"));
    EXPECT_EQ(request.value("method").toString(), QStringLiteral("POST"));
    EXPECT_EQ(Header(request, QStringLiteral("Content-Type")), QStringLiteral("application/json"));
    // The log keeps the body as text. One that isn't a JSON object would parse to an empty object
    // and fail the comparisons below.
    const QJsonObject body
        = QJsonDocument::fromJson(request.value("body").toString().toUtf8()).object();
    EXPECT_EQ(body.value("client_name").toString(), QStringLiteral("Corvane"));
    // Both addresses travel in one string with a line break between them. The loopback one has no
    // port, which is why the port used in the authorize request below can be any.
    EXPECT_EQ(body.value("redirect_uris").toString(),
        QStringLiteral("urn:ietf:wg:oauth:2.0:oob\nhttp://127.0.0.1/callback"));
    EXPECT_EQ(body.value("scopes").toString(), QStringLiteral("read"));
    EXPECT_EQ(
        body.value("website").toString(), QStringLiteral("https://github.com/corvane/corvane"));

    // The client may read, and the server sends the code back to the loopback on any port.
    CHttpRequest token(sim.Url(QStringLiteral("/oauth/token")));
    // Asking for a token with the client's own credentials shows that the server accepts the id
    // and the secret together, which their being non-empty doesn't.
    token.m_strMethod = "POST";
    token.m_headers.push_back("Content-Type: application/json");
    token.m_strBody = QJsonDocument(
        QJsonObject { { "grant_type", "client_credentials" },
            { "client_id", QString::fromStdString(registration.m_strClientId) },
            { "client_secret", QString::fromStdString(registration.m_strClientSecret) },
            { "scope", "read" } })
                          .toJson(QJsonDocument::Compact)
                          .toStdString();
    EXPECT_EQ(SendRequest(token, &NoStop).m_nStatus, 200);
    // The first address has a port that was never registered and the second is the one without a
    // callback. A page with status 200 means the server accepted the address.
    for (const char *redirect :
        { "http://127.0.0.1:49152/callback", "urn:ietf:wg:oauth:2.0:oob" }) {
        SCOPED_TRACE(redirect);
        QUrlQuery query;
        query.addQueryItem("client_id", QString::fromStdString(registration.m_strClientId));
        query.addQueryItem("redirect_uri", QString::fromUtf8(redirect));
        query.addQueryItem("response_type", "code");
        // The scope asked for is the one registered.
        query.addQueryItem("scope", "read");
        QByteArray page;
        EXPECT_EQ(ApiSim::HttpGet(
                      sim.Url("/oauth/authorize?" + query.toString(QUrl::FullyEncoded)), &page),
            200)
            << page.toStdString();
    }
}

// One simulator serves all the cases; only the answer of the registration path changes. Refused
// stands for an error status, with or without a reason, and Failed for a success that brings no
// client.
TEST(ClientRegistrationTest, ARefusalCarriesTheServersReason)
{
    ApiSim sim(ApiSim::Flavour::Mastodon);
    ASSERT_TRUE(sim.IsRunning()) << sim.Output().toStdString();
    const struct
    {
        const char *name;
        QJsonObject fault;
        CClientRegistration::Result result;
        long status;
        // Filled only from an error document: the plain body "busy" sent with 503 gives an empty
        // reason, though the status is still passed on. The answer without a client expects status
        // 0, not the 200 it came with.
        const char *reason;
    } cases[] = {
        { "refused with the server's words",
            { { "status", 422 },
                { "body",
                    "{\"error\":\"Validation failed: Redirect URI must be an absolute URI.\"}" },
                { "content_type", "application/json" } },
            CClientRegistration::Result::Refused, 422,
            "Validation failed: Redirect URI must be an absolute URI." },
        { "refused with none", { { "status", 503 }, { "body", "busy" } },
            CClientRegistration::Result::Refused, 503, "" },
        { "answered without a client",
            { { "status", 200 }, { "body", "{\"id\":\"1\",\"name\":\"Corvane\"}" },
                { "content_type", "application/json" } },
            CClientRegistration::Result::Failed, 0, "" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The fault of the case before is taken away first, so that only the one set next can
        // answer.
        ASSERT_TRUE(sim.ClearFaults());
        ASSERT_GE(sim.SetFault("/api/v1/apps", "status", c.fault), 0);
        const CClientRegistration registration
            = Services::RegisterClient(NoStop, sim.BaseUrl().toStdString());
        EXPECT_EQ(registration.m_nResult, c.result);
        EXPECT_EQ(registration.m_nStatus, c.status);
        EXPECT_EQ(registration.m_strReason, QString::fromUtf8(c.reason));
        EXPECT_TRUE(registration.m_strClientId.empty());
    }
}

// The configuration passed as the third argument decides whether a client is kept. The test hands
// in an empty one, then the one just made, then one of another kind for the same address, and last
// turns to a server that can't register programs.
TEST(ServerSetupTest, AMastodonServerIsRegisteredOnceAndAnApiV1ServerTakesTheTypedPair)
{
    ApiSim mastodon(ApiSim::Flavour::Mastodon);
    ASSERT_TRUE(mastodon.IsRunning()) << mastodon.Output().toStdString();
    // Only the address is filled in, with a slash at the end that the resulting base must not
    // have.
    const CServerForm form { mastodon.BaseUrl().toStdString() + "/", "", "", "", "" };

    const CServerSetup first = SetUpServer(NoStop, form, CAppConfig());
    ASSERT_TRUE(first.IsReady()) << first.m_strProblem.toStdString();
    // Holds a value only when this call registered the program, so it tells a new client from one
    // that was kept.
    ASSERT_TRUE(first.m_registration.has_value());
    EXPECT_EQ(first.m_config.GetKind(), CAppConfig::KindMastodon);
    EXPECT_EQ(QString::fromStdString(first.m_config.GetApiBase()), mastodon.BaseUrl());
    // The pair registered must be the one that ends up in the configuration, as later requests are
    // signed on with it.
    EXPECT_EQ(first.m_config.GetConsumerKey(), first.m_registration->m_strClientId);
    EXPECT_EQ(first.m_config.GetConsumerSecret(), first.m_registration->m_strClientSecret);

    // The same server again keeps its client; a server of another kind there would not.
    const CServerSetup again = SetUpServer(NoStop, form, first.m_config);
    ASSERT_TRUE(again.IsReady()) << again.m_strProblem.toStdString();
    EXPECT_FALSE(again.m_registration.has_value());
    EXPECT_EQ(again.m_config.GetConsumerKey(), first.m_config.GetConsumerKey());
    // Counted before the next call, which registers again and would raise the number to two.
    EXPECT_EQ(mastodon.Requests(QStringLiteral("/api/v1/apps")).size(), 1);
    CAppConfig apiV1There;
    // The same address but an API v1 configuration: its key and secret belong to no Mastodon
    // client, so the program has to register although the server's address hasn't changed.
    ASSERT_TRUE(apiV1There.Assign(mastodon.BaseUrl().toStdString(), "", "key", "secret"));
    EXPECT_TRUE(SetUpServer(NoStop, form, apiV1There).m_registration.has_value());

    ApiSim gnuSocial(ApiSim::Flavour::GnuSocial);
    ASSERT_TRUE(gnuSocial.IsRunning()) << gnuSocial.Output().toStdString();
    // The version document lets discovery recognise the server as API v1. It stays set for both
    // calls below, so they differ only in the pair typed.
    ASSERT_GE(gnuSocial.SetFault("/api/statusnet/version.xml", "status",
                  { { "status", 200 }, { "body", "<version>2.0.1</version>" },
                      { "content_type", "application/xml" } }),
        0);
    CServerForm typed { gnuSocial.BaseUrl().toStdString(), "", "", "", "" };
    // No pair typed and none to be had by registering: the setup isn't ready, and the problem told
    // names the server's address.
    const CServerSetup untyped = SetUpServer(NoStop, typed, CAppConfig());
    EXPECT_FALSE(untyped.IsReady());
    EXPECT_TRUE(untyped.m_strProblem.contains(gnuSocial.BaseUrl()))
        << untyped.m_strProblem.toStdString();
    // The same form again, now with the simulator's own key and secret.
    typed.m_strConsumerKey = gnuSocial.ConsumerKey().toStdString();
    typed.m_strConsumerSecret = gnuSocial.ConsumerSecret().toStdString();
    const CServerSetup apiV1 = SetUpServer(NoStop, typed, CAppConfig());
    ASSERT_TRUE(apiV1.IsReady()) << apiV1.m_strProblem.toStdString();
    EXPECT_FALSE(apiV1.m_registration.has_value());
    EXPECT_EQ(apiV1.m_config.GetKind(), CAppConfig::KindTwitter);
    // The base for requests, as the configuration builds it from what discovery found, must be the
    // one the simulator serves.
    EXPECT_EQ(QString::fromStdString(apiV1.m_config.GetRestBase()), gnuSocial.RestBase());
}

} // namespace
