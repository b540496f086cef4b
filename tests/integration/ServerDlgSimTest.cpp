// SPDX-License-Identifier: MIT
#include "DialogTest.h"
#include "ModalDriver.h"
#include "QtPrinters.h"
#include "integration/ApiSim.h"
#include "platform/Sealer.h"
#include "settings/AppConfig.h"
#include "settings/AppConfigStore.h"
#include "settings/Settings.h"
#include "ui/ServerDlg.h"
#include "ui/WaitDlg.h"
#include "ui/resource.h"

#include <QFile>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace DialogTest;

namespace {

// The server settings against a simulated server: the address typed, the kind found, the program
// registered and the result saved; or the server's reason told and nothing changed.
class ServerDlgSimTest : public ::testing::Test
{
protected:
    // Each test starts with an account and an API v1 configuration already in place. A change of
    // server therefore has something to clear, and a failed one has something to keep. An ASSERT
    // that fails here also skips the test body.
    void SetUp() override
    {
        ASSERT_TRUE(m_sim.IsRunning()) << m_sim.Output().toStdString();
        ASSERT_TRUE(m_dir.isValid());
        // Only the name is made here, not the file, so its existence later shows that the dialog
        // saved.
        m_strPath = m_dir.filePath(QStringLiteral("corvane.conf"));
        CSettings &settings = CSettings::GetInstance();
        // The settings are one instance for the whole process, so the account is written again
        // before each test and nothing an earlier test cleared carries over.
        settings.SetOAuthToken(QStringLiteral("token"));
        settings.SetOAuthTokenSecret(QString());
        settings.SetScreenName(QStringLiteral("hanako"));
    }

    // The configuration in force before the dialog opens. Its kind is KindTwitter, which the
    // failing tests look for afterwards. EXPECT is used because an ASSERT can't stand in a
    // function that returns a value.
    static CAppConfig ApiV1Config()
    {
        CAppConfig config;
        EXPECT_TRUE(config.Assign("http://127.0.0.1:8080", "1", "key", "secret"));
        return config;
    }

    // Types the address and presses OK.
    static void Submit(CServerDlg &dlg, const QString &address)
    {
        Control<QLineEdit>(&dlg, IDC_SERVER_ADDRESS)->setText(address);
        // click() runs the dialog's handler before it returns, together with any modal dialog
        // opened from it. The tests can thus check the outcome straight after Submit without
        // waiting.
        Control<QPushButton>(&dlg, IDOK)->click();
    }

    static QString Kind(CServerDlg &dlg) { return Control<QLabel>(&dlg, IDC_SERVER_KIND)->text(); }

    ApiSim m_sim { ApiSim::Flavour::Mastodon };
    QTemporaryDir m_dir;
    QString m_strPath;
    CAppConfigStore m_configs { ApiV1Config() };
    MessageRecorder m_messages;
};

} // namespace

TEST_F(ServerDlgSimTest, AnAddressTypedIsFoundRegisteredAndSaved)
{
    CServerDlg dlg(m_configs, m_strPath);
    dlg.show();
    // The slash typed at the end must not reach the saved base, which is compared below with
    // BaseUrl() as it stands.
    Submit(dlg, m_sim.BaseUrl() + QLatin1Char('/'));

    EXPECT_EQ(m_messages.m_messages, QStringList());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(Kind(dlg), QStringLiteral("Mastodon API のサーバ"));
    EXPECT_TRUE(dlg.IsAccountCleared());
    EXPECT_TRUE(CSettings::GetInstance().GetOAuthToken().isEmpty());
    // This pointer keeps the configuration of the first save alive, so the key in the store after
    // the second OK can be compared with it.
    const std::shared_ptr<const CAppConfig> config = m_configs.Get();
    EXPECT_EQ(config->GetKind(), CAppConfig::KindMastodon);
    EXPECT_EQ(QString::fromStdString(config->GetApiBase()), m_sim.BaseUrl());
    // Neither may be empty for the file checks below to mean anything: a byte array contains the
    // empty one, so an empty secret would always count as written.
    ASSERT_FALSE(config->GetConsumerKey().empty());
    ASSERT_FALSE(config->GetConsumerSecret().empty());
    EXPECT_EQ(m_sim.Requests(QStringLiteral("/api/v1/apps")).size(), 1);

    QFile file(m_strPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    EXPECT_TRUE(written.contains("kind=mastodon\n")) << written.toStdString();
    EXPECT_TRUE(written.contains("api_base=" + m_sim.BaseUrl().toUtf8() + "\n"));
    EXPECT_TRUE(written.contains(
        "consumer_key=" + QByteArray::fromStdString(config->GetConsumerKey()) + "\n"));
    // The key stands in the file as it is, but the secret follows the sealer's mark, and its plain
    // text must appear nowhere in the file.
    EXPECT_TRUE(written.contains("consumer_secret=" + CSealer::Mark().toUtf8()));
    EXPECT_FALSE(written.contains(QByteArray::fromStdString(config->GetConsumerSecret())));

    // OK again on the same server keeps the registration and the account authorized there.
    CSettings::GetInstance().SetOAuthToken(QStringLiteral("token"));
    CServerDlg again(m_configs, m_strPath);
    again.show();
    // The address comes from the stored configuration, so OK is pressed here without typing.
    EXPECT_EQ(Control<QLineEdit>(&again, IDC_SERVER_ADDRESS)->text(), m_sim.BaseUrl());
    Control<QPushButton>(&again, IDOK)->click();
    EXPECT_EQ(again.result(), QDialog::Accepted);
    EXPECT_FALSE(again.IsAccountCleared());
    // Still the one request from the first save: the second OK sent no registration.
    EXPECT_EQ(m_sim.Requests(QStringLiteral("/api/v1/apps")).size(), 1);
    EXPECT_EQ(m_configs.Get()->GetConsumerKey(), config->GetConsumerKey());
    EXPECT_EQ(CSettings::GetInstance().GetOAuthToken(), QStringLiteral("token"));
}

TEST_F(ServerDlgSimTest, ARefusedRegistrationIsToldInTheServersWords)
{
    // Only the registration path fails. Finding the kind still works, so the label names the
    // Mastodon API while the configuration keeps its old kind.
    ASSERT_GE(
        m_sim.SetFault(QStringLiteral("/api/v1/apps"), QStringLiteral("status"),
            { { "status", 422 },
                { "body", "{\"error\":\"Validation failed: Application name can't be blank\"}" },
                { "content_type", "application/json" } }),
        0);
    CServerDlg dlg(m_configs, m_strPath);
    dlg.show();
    Submit(dlg, m_sim.BaseUrl());

    // The reason is the text of the error member alone, without the JSON around it, placed after
    // the server's address and the HTTP status.
    EXPECT_EQ(m_messages.m_messages,
        QStringList { QStringLiteral("%1 がアプリケーションの登録を断りました (HTTP 422)。"
                                     "Validation failed: Application name can't be blank")
                          .arg(m_sim.BaseUrl()) });
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(Kind(dlg), QStringLiteral("Mastodon API のサーバ"));
    EXPECT_EQ(m_configs.Get()->GetKind(), CAppConfig::KindTwitter);
    EXPECT_EQ(CSettings::GetInstance().GetOAuthToken(), QStringLiteral("token"));
    EXPECT_FALSE(QFile::exists(m_strPath));
}

TEST_F(ServerDlgSimTest, AServerThatDoesNotAnswerCanBeLeftWithCancel)
{
    ASSERT_GE(m_sim.SetFault(QStringLiteral("/api/v1/instance"), QStringLiteral("hang")), 0);
    CServerDlg dlg(m_configs, m_strPath);
    dlg.show();
    bool waited = false;
    // Set before Submit, because Submit doesn't return until the wait dialog has been closed.
    WhenModalShows<CWaitDlg>([&](CWaitDlg *wait) {
        waited = true;
        Control<QPushButton>(wait, IDCANCEL)->click();
    });
    Submit(dlg, m_sim.BaseUrl());

    // Without this check the test would also pass if the wait dialog had never appeared.
    EXPECT_TRUE(waited);
    // Leaving by Cancel is the user's own choice, so no message follows and the server dialog
    // stays open.
    EXPECT_EQ(m_messages.m_messages, QStringList());
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(m_configs.Get()->GetKind(), CAppConfig::KindTwitter);
    EXPECT_FALSE(QFile::exists(m_strPath));
}
