// SPDX-License-Identifier: MIT
#include "DialogTest.h"
#include "integration/ApiSim.h"
#include "settings/AppConfig.h"
#include "settings/AppConfigStore.h"
#include "settings/Settings.h"
#include "ui/ServerDlg.h"
#include "ui/resource.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <mutex>

using namespace DialogTest;

namespace {

// Every line the program logs while it lives, every category enabled.
class LogRecorder
{
public:
    // Empties the shared list before the handler goes in, so a recorder starts without the lines
    // of an earlier one. Only one should live at a time, as all share the same list.
    LogRecorder()
    {
        Lines().clear();
        QLoggingCategory::setFilterRules(QStringLiteral("corvane.*=true"));
        // The lambda captures nothing, which lets it convert to the function pointer Qt wants.
        // That is why it reaches the lines and the lock through static functions.
        m_previous = qInstallMessageHandler(
            [](QtMsgType, const QMessageLogContext &context, const QString &text) {
                // Qt calls the handler on whichever thread logs, so each access to the list takes
                // the lock.
                std::lock_guard guard(Lock());
                Lines() << QString::fromLatin1(context.category) + u' ' + text;
            });
    }
    // Puts the earlier handler back and drops the filter rules, or later tests would go on logging
    // into this list.
    ~LogRecorder()
    {
        qInstallMessageHandler(m_previous);
        QLoggingCategory::setFilterRules(QString());
    }
    // Joins under the lock and returns a copy, so the caller can search it while other threads
    // log.
    QString Text() const
    {
        std::lock_guard guard(Lock());
        return Lines().join(u'\n');
    }

private:
    static QStringList &Lines()
    {
        static QStringList lines;
        return lines;
    }
    static std::mutex &Lock()
    {
        static std::mutex lock;
        return lock;
    }
    QtMessageHandler m_previous = nullptr;
};

// Empty when the file cannot be read, so a check that something is absent needs a check for
// content beside it.
QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The server settings signing in to the simulator's PDS with a handle and an app password.
class BlueskyServerDlgTest : public ::testing::Test
{
protected:
    // The seeded account is what a failed sign-in must leave as it is.
    void SetUp() override
    {
        ASSERT_TRUE(m_sim.IsRunning()) << m_sim.Output().toStdString();
        ASSERT_TRUE(m_dir.isValid());
        // Only a name so far; no file is made, which lets a test check that none was written.
        m_strPath = m_dir.filePath(QStringLiteral("corvane.conf"));
        CSettings &settings = CSettings::GetInstance();
        settings.SetOAuthToken(QStringLiteral("token"));
        settings.SetOAuthTokenSecret(QStringLiteral("token-secret"));
        settings.SetScreenName(QStringLiteral("hanako"));
    }

    // The configuration before the sign-in: another kind of server, so that a switch to Bluesky
    // shows. The PLC directory points at the simulator, keeping identity lookups local.
    CAppConfig MastodonConfig() const
    {
        CAppConfig config;
        // EXPECT, because ASSERT needs a function that returns void.
        EXPECT_TRUE(
            config.Assign("https://example.social", "", "id", "secret", CAppConfig::KindMastodon));
        config.SetPlcDirectory(m_sim.Info().value("plc_directory").toString().toStdString());
        return config;
    }

    // Chooses Bluesky, types the handle, the app password and the entryway, and presses OK.
    void Submit(CServerDlg &dlg, const QString &handle, const QString &password)
    {
        // Comes first because the handle field is disabled until Bluesky is chosen.
        Control<QCheckBox>(&dlg, IDC_BLUESKY)->setChecked(true);
        Control<QLineEdit>(&dlg, IDC_HANDLE)->setText(handle);
        Control<QLineEdit>(&dlg, IDC_APP_PASSWORD)->setText(password);
        // The simulator plays the entryway, so the sign-in starts there and not at the public
        // service.
        Control<QLineEdit>(&dlg, IDC_ENTRYWAY)->setText(m_sim.BaseUrl());
        Control<QPushButton>(&dlg, IDOK)->click();
    }
    QString Handle() const { return m_sim.Info().value("handle").toString(); }
    QString AppPassword() const { return m_sim.Info().value("app_password").toString(); }

    // Must stay above m_configs: members are built in order of declaration, and MastodonConfig
    // already asks the simulator for its directory.
    ApiSim m_sim { ApiSim::Flavour::Bluesky };
    QTemporaryDir m_dir;
    QString m_strPath;
    CAppConfigStore m_configs { MastodonConfig() };
    MessageRecorder m_messages;
};

// Signs in through the dialog, then follows the secrets: the session tokens are held in the
// settings, but neither they nor the app password may show up in the two files or the log.
TEST_F(BlueskyServerDlgTest, TheHandleAndAppPasswordSignInAndOnlyTheSessionIsKept)
{
    // Made before the dialog so that nothing it logs is missed.
    LogRecorder log;
    CServerDlg dlg(m_configs, m_strPath);
    dlg.show();
    EXPECT_FALSE(Control<QLineEdit>(&dlg, IDC_HANDLE)->isEnabled());
    EXPECT_EQ(Control<QLineEdit>(&dlg, IDC_APP_PASSWORD)->echoMode(), QLineEdit::Password);
    EXPECT_EQ(Control<QLineEdit>(&dlg, IDC_APP_PASSWORD)->placeholderText(),
        QStringLiteral("xxxx-xxxx-xxxx-xxxx"));
    // People often write their handle with a leading "@"; the name stored must equal Handle(),
    // which has none.
    Submit(dlg, QLatin1Char('@') + Handle(), AppPassword());

    EXPECT_EQ(m_messages.m_messages, QStringList());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(dlg.IsAccountCleared());
    EXPECT_EQ(Control<QLabel>(&dlg, IDC_SERVER_KIND)->text(),
        QStringLiteral("Bluesky (AT Protocol) のアカウント"));
    const std::shared_ptr<const CAppConfig> config = m_configs.Get();
    EXPECT_EQ(config->GetKind(), CAppConfig::KindBluesky);
    EXPECT_EQ(QString::fromStdString(config->GetApiBase()), m_sim.ApiBase());
    CSettings &settings = CSettings::GetInstance();
    EXPECT_EQ(settings.GetScreenName(), Handle());
    const QString access = settings.GetOAuthToken();
    const QString refresh = settings.GetOAuthTokenSecret();
    // A JWT starts with a base64 encoded JSON object, and an opening brace with a quote encodes to
    // "ey". The seeded values "token" and "token-secret" would fail this.
    EXPECT_TRUE(access.startsWith(QLatin1String("ey")));
    EXPECT_TRUE(refresh.startsWith(QLatin1String("ey")));

    const QByteArray conf = ReadFile(m_strPath);
    // The line break in the pattern pins the end of the value, so a longer one starting the same
    // way does not match.
    EXPECT_TRUE(conf.contains("kind=bluesky\n")) << conf.toStdString();
    EXPECT_TRUE(conf.contains("api_base=" + m_sim.ApiBase().toUtf8() + "\n"));
    EXPECT_TRUE(conf.contains("entryway=" + m_sim.BaseUrl().toUtf8() + "\n"));
    // Neither the password nor a token is written in the clear or logged.
    const QByteArray ini = ReadFile(settings.GetPath());
    // Without content the searches below would pass and prove nothing.
    EXPECT_FALSE(ini.isEmpty());
    for (const QString &secret : { AppPassword(), access, refresh }) {
        EXPECT_FALSE(conf.contains(secret.toUtf8()));
        EXPECT_FALSE(ini.contains(secret.toUtf8()));
        EXPECT_FALSE(log.Text().contains(secret));
    }
    // Shows that the recorder did catch the sign-in, so the missing secrets are not due to an
    // empty log.
    EXPECT_TRUE(log.Text().contains(QLatin1String("sign-in"))) << log.Text().toStdString();

    // Opened again, it signs in again with the handle already there.
    CServerDlg again(m_configs, m_strPath);
    EXPECT_TRUE(Control<QCheckBox>(&again, IDC_BLUESKY)->isChecked());
    EXPECT_TRUE(Control<QLineEdit>(&again, IDC_HANDLE)->isEnabled());
    EXPECT_FALSE(Control<QLineEdit>(&again, IDC_SERVER_ADDRESS)->isEnabled());
    EXPECT_EQ(Control<QLineEdit>(&again, IDC_HANDLE)->text(), Handle());
    // The password was not kept, so it has to be typed again.
    EXPECT_EQ(Control<QLineEdit>(&again, IDC_APP_PASSWORD)->text(), QString());
    EXPECT_EQ(Control<QLineEdit>(&again, IDC_ENTRYWAY)->text(), m_sim.BaseUrl());
}

// A refused sign-in must leave no trace: configuration, account and file stay as before.
TEST_F(BlueskyServerDlgTest, AWrongAppPasswordIsToldAndChangesNothing)
{
    CServerDlg dlg(m_configs, m_strPath);
    dlg.show();
    Submit(dlg, Handle(), QStringLiteral("aaaa-bbbb-cccc-dddd"));

    // The program's own sentence comes first, then the error name and message of the server.
    EXPECT_EQ(m_messages.m_messages,
        QStringList { QStringLiteral("ハンドルかアプリパスワードが違います。"
                                     "AuthenticationRequired: Invalid identifier or "
                                     "password") });
    // Still open, so the user can correct the entry and try again.
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_EQ(m_configs.Get()->GetKind(), CAppConfig::KindMastodon);
    EXPECT_EQ(CSettings::GetInstance().GetOAuthToken(), QStringLiteral("token"));
    EXPECT_EQ(CSettings::GetInstance().GetScreenName(), QStringLiteral("hanako"));
    EXPECT_FALSE(QFile::exists(m_strPath));
}

} // namespace
