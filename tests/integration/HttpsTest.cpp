// SPDX-License-Identifier: MIT
#include "integration/ApiSim.h"
#include "service/HttpClient.h"

#include <QLoggingCategory>
#include <QProcess>
#include <QTemporaryDir>

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <string>

namespace {

// Checks that the client holds to TLS. One test offers a self-signed certificate from a local
// server and reads the reason for the refusal from the client's debug log; the other sends an
// https address to a plain HTTP simulator and expects no request there. The log lines are
// collected in this global list because a Qt message handler is a plain function without room for
// state.
QStringList g_netLog;

void RecordNetLog(QtMsgType, const QMessageLogContext &context, const QString &text)
{
    if (QLatin1String(context.category) == QLatin1String("corvane.net"))
        g_netLog.append(text);
}

// An https URL is fetched over TLS on the port it names, and a certificate nobody vouches for
// ends the request before anything is asked.
TEST(HttpsTest, UntrustedCertificateIsRefused)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString cert = dir.filePath("cert.pem");
    const QString key = dir.filePath("key.pem");
    QProcess openssl;
    // The certificate names the address used below, so only the lack of a trusted issuer can be
    // the reason for refusal.
    openssl.start("openssl",
        { "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", cert, "-days",
            "1", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1" });
    ASSERT_TRUE(openssl.waitForFinished(60000));
    ASSERT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().toStdString();

    QProcess server;
    server.start("/usr/bin/python3", { CORVANE_TEST_DATA "/tls_server.py", cert, key, "60" });
    ASSERT_TRUE(server.waitForReadyRead(30000));
    // The server's first output line is its port.
    const QString port = QString::fromLatin1(server.readLine()).trimmed();
    ASSERT_FALSE(port.isEmpty());

    g_netLog.clear();
    QLoggingCategory::setFilterRules(QStringLiteral("corvane.net.debug=true"));
    const QtMessageHandler previousHandler = qInstallMessageHandler(RecordNetLog);
    std::string body;
    EXPECT_FALSE(FetchUrl(QStringLiteral("https://127.0.0.1:%1/secret").arg(port), body));
    // Put back before the checks, so later messages are not swallowed.
    qInstallMessageHandler(previousHandler);
    QLoggingCategory::setFilterRules(QString());
    EXPECT_TRUE(body.empty());
    // Refused for the certificate, not for a missing store of trusted ones.
    ASSERT_EQ(g_netLog.size(), 1);
    EXPECT_TRUE(g_netLog[0].contains(QLatin1String(curl_easy_strerror(CURLE_PEER_FAILED_VERIFICATION))))
        << g_netLog[0].toStdString();

    QByteArray log;
    // Reads until the expected words appear or five seconds pass without output.
    while (!log.contains("handshake failed") && server.waitForReadyRead(5000))
        log += server.readAll();
    server.kill();
    server.waitForFinished();
    EXPECT_TRUE(log.contains("handshake failed")) << log.toStdString();
    EXPECT_FALSE(log.contains("request")) << log.toStdString();
}

TEST(HttpsTest, HttpsIsNotDowngradedToPlainHttp)
{
    ApiSim sim;
    ASSERT_TRUE(sim.IsRunning()) << sim.Output().toStdString();
    QString url = sim.Url("/profile_images/" + sim.UserId() + "/icon_normal.png");
    // Only the scheme changes: a client falling back to plain HTTP would reach this port and show
    // up in the log.
    url.replace("http://", "https://");
    std::string body;
    EXPECT_FALSE(FetchUrl(url, body));
    EXPECT_TRUE(sim.Requests().isEmpty());
}

} // namespace
