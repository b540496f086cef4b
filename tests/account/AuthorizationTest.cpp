// SPDX-License-Identifier: MIT
#include "account/Authorization.h"
#include "settings/Settings.h"
#include "twitter/AppConfigStore.h"
#include "ui/MessageBox.h"

#include "DialogTest.h"

#include <QDesktopServices>

#include <gtest/gtest.h>

using namespace DialogTest;

namespace {

class AuthorizationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_previousOpener =
            CAuthorization::SetUrlOpener([this](const QUrl &url) { m_opened.append(url); });
        CSettings &settings = CSettings::GetInstance();
        settings.SetOAuthToken(QStringLiteral("kept-token"));
        settings.SetOAuthTokenSecret(QStringLiteral("kept-secret"));
        settings.SetScreenName(QStringLiteral("kept_name"));
    }

    void TearDown() override { CAuthorization::SetUrlOpener(m_previousOpener); }

    CAuthorization::Result Run()
    {
        // The environment was changed for this case.
        CAppConfigStore::GetInstance().Reload();
        CAuthorization authorization;
        return authorization.Run(
            [this](const QString &, QString &) {
                ++m_nAsked;
                return false;
            },
            [](const QString &text) { ShowMessageBox(nullptr, text); },
            [](const CAuthorization::Step &step) {
                const std::atomic<bool> stop { false };
                step(stop);
                return true;
            });
    }

    void ExpectAccountKept()
    {
        const CSettings &settings = CSettings::GetInstance();
        EXPECT_EQ(settings.GetOAuthToken(), QStringLiteral("kept-token"));
        EXPECT_EQ(settings.GetOAuthTokenSecret(), QStringLiteral("kept-secret"));
        EXPECT_EQ(settings.GetScreenName(), QStringLiteral("kept_name"));
    }

    CAuthorization::UrlOpener m_previousOpener;
    QList<QUrl> m_opened;
    int m_nAsked = 0;
    MessageRecorder m_messages;
};

} // namespace

TEST_F(AuthorizationTest, MissingConsumerCredentialsAreToldBeforeAnyRequest)
{
    qputenv("CORVANE_API_BASE", "http://127.0.0.1:1");
    for (const char *missing : { "CORVANE_CONSUMER_KEY", "CORVANE_CONSUMER_SECRET" }) {
        SCOPED_TRACE(missing);
        m_messages.m_messages.clear();
        qputenv("CORVANE_CONSUMER_KEY", "key");
        qputenv("CORVANE_CONSUMER_SECRET", "secret");
        qunsetenv(missing);
        EXPECT_EQ(Run(), CAuthorization::Result::NotConfigured);
        ASSERT_EQ(m_messages.m_messages.size(), 1);
        EXPECT_TRUE(m_messages.m_messages.at(0).contains(
            QString::fromLatin1(missing).startsWith(QLatin1String("CORVANE_CONSUMER_KEY"))
                ? QStringLiteral("コンシューマーキー")
                : QStringLiteral("コンシューマーシークレット")));
    }
    EXPECT_TRUE(m_opened.isEmpty());
    EXPECT_EQ(m_nAsked, 0);
    ExpectAccountKept();
}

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

class CUrlCatcher : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> m_urls;

public slots:
    void Open(const QUrl &url) { m_urls.append(url); }
};

} // namespace

TEST(AuthorizationOpenerTest, OnlyWebUrlsReachTheDesktop)
{
    CUrlCatcher catcher;
    const char *schemes[] = { "http", "https", "file", "javascript", "mailto" };
    for (const char *scheme : schemes)
        QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &catcher, "Open");
    for (const char *url : { "http://127.0.0.1:1/oauth/authorize?oauth_token=a",
                             "HTTPS://127.0.0.1:1/x", "file:///etc/passwd",
                             "javascript:alert(1)", "mailto:a@b" })
        CAuthorization::OpenInBrowser(QUrl(QString::fromLatin1(url)));
    for (const char *scheme : schemes)
        QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));

    ASSERT_EQ(catcher.m_urls.size(), 2);
    EXPECT_EQ(catcher.m_urls.at(0).scheme(), QStringLiteral("http"));
    EXPECT_EQ(catcher.m_urls.at(1).scheme(), QStringLiteral("https"));
}

#include "AuthorizationTest.moc"
