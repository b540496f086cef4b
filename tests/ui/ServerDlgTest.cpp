// SPDX-License-Identifier: MIT
#include "DialogTest.h"
#include "settings/AppConfig.h"
#include "settings/AppConfigStore.h"
#include "settings/Settings.h"
#include "ui/resource.h"
#include "ui/ServerDlg.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace DialogTest;

namespace {

// Checks that CServerDlg either switches to another server completely or leaves everything as it
// was. The tests open it over a CAppConfigStore and a file path in a temporary directory, then
// read the result from the store, the CSettings account, the file and the recorded messages.
// CSettings is shared by the whole process, so the fixture fills in the account again before each
// test.
CAppConfig TwitterConfig()
{
    CAppConfig config;
    EXPECT_TRUE(config.Assign("http://127.0.0.1:8080", "1", "key", "secret"));
    return config;
}

class ServerDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Only the path is made here, not the file, so a file found there later was written by the
        // dialog.
        m_strPath = m_dir.filePath(QStringLiteral("corvane.conf"));
        CSettings &settings = CSettings::GetInstance();
        settings.SetOAuthToken(QStringLiteral("token"));
        settings.SetOAuthTokenSecret(QStringLiteral("token-secret"));
        settings.SetScreenName(QStringLiteral("hanako"));
    }

    // Types the four fields and presses OK.
    static void Submit(CServerDlg &dlg, const QString &base, const QString &version,
        const QString &key, const QString &secret)
    {
        // setText replaces what the dialog filled in, so an empty argument clears that field. The
        // server address field is left alone; a test that needs it sets it before calling this,
        // because the click below already submits.
        Edit(dlg, IDC_API_BASE)->setText(base);
        Edit(dlg, IDC_API_VERSION)->setText(version);
        Edit(dlg, IDC_CONSUMER_KEY)->setText(key);
        Edit(dlg, IDC_CONSUMER_SECRET)->setText(secret);
        Control<QPushButton>(&dlg, IDOK)->click();
    }

    static QLineEdit *Edit(CServerDlg &dlg, int id) { return Control<QLineEdit>(&dlg, id); }
    static QString Kind(CServerDlg &dlg) { return Control<QLabel>(&dlg, IDC_SERVER_KIND)->text(); }

    QTemporaryDir m_dir;
    QString m_strPath;
    CAppConfigStore m_configs { TwitterConfig() };
    MessageRecorder m_messages;
};

} // namespace

TEST_F(ServerDlgTest, ShowsTheCurrentServerAndMakesTheNewOneCurrentAtOnce)
{
    CServerDlg dlg(m_configs, m_strPath);
    dlg.show();
    EXPECT_EQ(Edit(dlg, IDC_API_BASE)->text(), QStringLiteral("http://127.0.0.1:8080"));
    EXPECT_EQ(Edit(dlg, IDC_API_VERSION)->text(), QStringLiteral("1"));
    EXPECT_EQ(Edit(dlg, IDC_CONSUMER_KEY)->text(), QStringLiteral("key"));
    EXPECT_EQ(Edit(dlg, IDC_CONSUMER_SECRET)->echoMode(), QLineEdit::Password);
    EXPECT_EQ(Edit(dlg, IDC_SERVER_ADDRESS)->text(), QString());
    EXPECT_EQ(Kind(dlg), u"API v1 (XML) のサーバ"_qs);

    Submit(dlg, QStringLiteral("https://example.social/api/"), QString(), QStringLiteral("gs-key"),
        QStringLiteral("gs-secret"));

    EXPECT_TRUE(m_messages.m_messages.isEmpty());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_TRUE(dlg.IsAccountCleared());
    // Fetched again after OK, since the store is expected to hold the new configuration without a
    // restart.
    const std::shared_ptr<const CAppConfig> config = m_configs.Get();
    EXPECT_EQ(config->GetRestBase(), "https://example.social/api");
    EXPECT_EQ(config->GetConsumerSecret(), "gs-secret");
    // The token was issued by the old server, so the account goes when the server changes.
    EXPECT_TRUE(CSettings::GetInstance().GetOAuthToken().isEmpty());
    EXPECT_TRUE(CSettings::GetInstance().GetScreenName().isEmpty());
    QFile file(m_strPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    EXPECT_TRUE(written.contains("api_base=https://example.social/api\n"));
    // The secret typed above must not appear in the file as plain text, though the store returns
    // it unchanged.
    EXPECT_FALSE(written.contains("gs-secret"));
}

TEST_F(ServerDlgTest, WhatCannotWorkIsToldAndNothingChanges)
{
    QString closedPort;
    {
        // Listening without a port number lets the system pick a free one. The server closes at
        // the end of this block, leaving a port where nobody answers.
        QTcpServer server;
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
        closedPort = QString::number(server.serverPort());
    }
    const struct
    {
        const char *name;
        QString base;
        QString version;
        QString key;
        bool writable;
        QString message;
        QString address {};
    } cases[] = {
        { "no host", u"https:///api"_qs, QString(), u"k"_qs, true,
            u"API の URL が正しくありません。http:// か https:// で始まり、ホスト名と、必要なら"
            "ポート番号とパス (例: https://example.social/api) だけを書いてください。"_qs },
        { "empty key", u"https://example.social/api"_qs, QString(), QString(), true,
            u"API の URL、コンシューマーキー、コンシューマーシークレットを入力してください。"_qs },
        { "a segment with a '/'", u"https://example.social"_qs, u"api/1"_qs, u"k"_qs, true,
            u"API のバージョンが正しくありません。英数字と . - _ ~ だけで書くか、空欄にして"
            "ください。"_qs },
        { "a file that cannot be written", u"https://example.social/api"_qs, QString(), u"k"_qs,
            false, QString() },
        { "an address that is none", QString(), QString(), QString(), true,
            u"サーバのアドレスが正しくありません。mastodon.social や https://example.social の"
            "ように書いてください。"_qs,
            u"ftp://example.social"_qs },
        { "an address nobody answers at", u"https://example.social/api"_qs, QString(), u"k"_qs,
            true,
            u"http://127.0.0.1:%1 に接続できません。アドレスとネットワークの接続を確かめて"
            "ください。"_qs.arg(closedPort),
            u"http://127.0.0.1:%1"_qs.arg(closedPort) },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        m_messages.m_messages.clear();
        // The directory "missing" does not exist and QFile creates no parent directories, so the
        // write fails whatever rights the user has.
        const QString path = c.writable ? m_strPath : m_dir.filePath(u"missing/corvane.conf"_qs);
        CServerDlg dlg(m_configs, path);
        dlg.show();
        Edit(dlg, IDC_SERVER_ADDRESS)->setText(c.address);
        Submit(dlg, c.base, c.version, c.key, u"s"_qs);

        // The message for the unwritable file contains its path, which is known only here, so that
        // row leaves its own message empty.
        const QString expected
            = c.writable ? c.message : u"設定ファイル %1 に書き込めません。"_qs.arg(path);
        EXPECT_EQ(m_messages.m_messages, QStringList { expected });
        EXPECT_TRUE(dlg.isVisible());
        // The rows share one store and one account, so each row also relies on the earlier ones
        // having changed nothing. In the unwritable row this shows that a failed write leaves the
        // settings in memory alone too.
        EXPECT_EQ(m_configs.Get()->GetApiBase(), "http://127.0.0.1:8080");
        EXPECT_EQ(CSettings::GetInstance().GetOAuthToken(), u"token"_qs);
        EXPECT_FALSE(QFile::exists(path));
    }
}

TEST_F(ServerDlgTest, AMastodonServerShowsItsAddressAndKindAndNoFieldsOfAnApiV1Server)
{
    CAppConfig mastodon;
    ASSERT_TRUE(mastodon.Assign("https://example.social", "", "client-id", "client-secret",
        CAppConfig::KindMastodon));
    // A store of its own, because m_configs holds an API v1 server.
    CAppConfigStore configs(mastodon);
    CServerDlg dlg(configs, m_strPath);
    dlg.show();
    EXPECT_EQ(Edit(dlg, IDC_SERVER_ADDRESS)->text(), u"https://example.social"_qs);
    EXPECT_EQ(Kind(dlg), u"Mastodon API のサーバ"_qs);
    // The configuration does hold client-id and client-secret, but for this kind they are not
    // shown in the API v1 fields.
    for (const int id : { IDC_API_BASE, IDC_API_VERSION, IDC_CONSUMER_KEY, IDC_CONSUMER_SECRET })
        EXPECT_EQ(Edit(dlg, id)->text(), QString()) << id;
}
