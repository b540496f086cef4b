#include "account/Authorization.h"
#include "integration/SimConfig.h"
#include "settings/Settings.h"
#include "ui/MessageBox.h"
#include "ui/PinDlg.h"
#include "ui/resource.h"
#include "DialogTest.h"
#include "ScopedConfigHome.h"

#include <QFile>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QTimer>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <memory>

using namespace DialogTest;

namespace {

QStringList g_trace;

void RecordTrace(QtMsgType, const QMessageLogContext &context, const QString &text)
{
    if (QLatin1String(context.category) == QLatin1String("corvane.auth"))
        g_trace.append(text);
}

class AuthorizationFlowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pSim = std::make_unique<ApiSim>();
        ASSERT_TRUE(m_pSim->IsRunning());
        ConfigureFor(*m_pSim);
        m_previousOpener = CAuthorization::SetUrlOpener([this](const QUrl &url) {
            m_opened.append(url);
        });
        SetAccount(QStringLiteral("old-token"), QStringLiteral("old-secret"),
                   QStringLiteral("old_name"));
    }

    void TearDown() override { CAuthorization::SetUrlOpener(m_previousOpener); }

    static void SetAccount(const QString &token, const QString &secret, const QString &name)
    {
        CSettings &settings = CSettings::GetInstance();
        settings.SetOAuthToken(token);
        settings.SetOAuthTokenSecret(secret);
        settings.SetScreenName(name);
    }

    // Plays the user in the PIN dialog once it is open: types pin (the simulator's when null)
    // and presses OK, or cancels.
    void AnswerPinDialog(const QString &pin, bool cancel = false)
    {
        QTimer::singleShot(0, [this, pin, cancel] {
            auto *dlg = qobject_cast<CPinDlg *>(QApplication::activeModalWidget());
            ASSERT_NE(dlg, nullptr);
            m_strShownUrl = Control<QLineEdit>(dlg, IDC_AUTHORIZE_URL)->text();
            if (cancel) {
                Control<QPushButton>(dlg, IDCANCEL)->click();
                return;
            }
            QString typed = pin;
            if (typed.isNull() && !m_opened.isEmpty()) {
                const QUrlQuery query(m_opened.constLast());
                typed = m_pSim->Pin(query.queryItemValue(QStringLiteral("oauth_token")));
            }
            TypeText(Control<QLineEdit>(dlg, IDC_PIN), QStringLiteral(" ") + typed + QStringLiteral(" "));
            Control<QPushButton>(dlg, IDOK)->click();
        });
    }

    CAuthorization::Result RunFlow()
    {
        CAuthorization authorization;
        return authorization.Run(
            [](const QString &url, QString &pin) { return CPinDlg::Ask(nullptr, url, pin); },
            [](const QString &text) { ShowMessageBox(nullptr, text); });
    }

    std::unique_ptr<ApiSim> m_pSim;
    CAuthorization::UrlOpener m_previousOpener;
    QList<QUrl> m_opened;
    QString m_strShownUrl;
    MessageRecorder m_messages;
};

} // namespace

TEST_F(AuthorizationFlowTest, PinFromTheBrowserPageAuthorizesTheAccount)
{
    g_trace.clear();
    QLoggingCategory::setFilterRules(QStringLiteral("corvane.auth.debug=true"));
    const QtMessageHandler previousHandler = qInstallMessageHandler(RecordTrace);
    AnswerPinDialog(QString());
    const CAuthorization::Result result = RunFlow();
    qInstallMessageHandler(previousHandler);
    QLoggingCategory::setFilterRules(QString());

    EXPECT_EQ(result, CAuthorization::Result::Authorized);
    EXPECT_TRUE(m_messages.m_messages.isEmpty());
    ASSERT_EQ(m_opened.size(), 1);
    const QUrl opened = m_opened.constFirst();
    EXPECT_TRUE(opened.toString().startsWith(m_pSim->BaseUrl() + "/oauth/authorize?oauth_token="));
    EXPECT_EQ(m_strShownUrl, opened.toString());

    const CSettings &settings = CSettings::GetInstance();
    EXPECT_EQ(settings.GetScreenName(), m_pSim->ScreenName());
    EXPECT_FALSE(settings.GetOAuthToken().isEmpty());
    EXPECT_NE(settings.GetOAuthToken(), QStringLiteral("old-token"));
    EXPECT_FALSE(settings.GetOAuthTokenSecret().isEmpty());

    // One line per name of the request token answer, never a value.
    EXPECT_EQ(g_trace, (QStringList { QStringLiteral("oauth_callback_confirmed"),
                                      QStringLiteral("oauth_token"),
                                      QStringLiteral("oauth_token_secret") }));
    const QString requestToken = QUrlQuery(opened).queryItemValue(QStringLiteral("oauth_token"));
    for (const QString &line : g_trace)
        EXPECT_FALSE(line.contains(requestToken));
}

TEST_F(AuthorizationFlowTest, WrongPinClearsTheStoredAccount)
{
    AnswerPinDialog(QStringLiteral("0000000x"));
    EXPECT_EQ(RunFlow(), CAuthorization::Result::Failed);
    EXPECT_EQ(m_messages.m_messages, QStringList { QStringLiteral("認証に失敗しました。") });
    const CSettings &settings = CSettings::GetInstance();
    EXPECT_TRUE(settings.GetOAuthToken().isEmpty());
    EXPECT_TRUE(settings.GetOAuthTokenSecret().isEmpty());
    EXPECT_TRUE(settings.GetScreenName().isEmpty());
}

TEST_F(AuthorizationFlowTest, CancelledPinDialogKeepsTheStoredAccount)
{
    AnswerPinDialog(QString(), true);
    EXPECT_EQ(RunFlow(), CAuthorization::Result::Ended);
    EXPECT_EQ(m_opened.size(), 1);
    EXPECT_TRUE(m_messages.m_messages.isEmpty());
    const CSettings &settings = CSettings::GetInstance();
    EXPECT_EQ(settings.GetOAuthToken(), QStringLiteral("old-token"));
    EXPECT_EQ(settings.GetOAuthTokenSecret(), QStringLiteral("old-secret"));
    EXPECT_EQ(settings.GetScreenName(), QStringLiteral("old_name"));
}

TEST_F(AuthorizationFlowTest, TokenThatCannotBeStoredIsToldOnceAndNeverLeftHalf)
{
    CSettings &settings = CSettings::GetInstance();
    ASSERT_EQ(settings.Serialize(true), CSettings::SaveResult::Saved);
    // No key can be made where the sealing key belongs.
    ScopedConfigHome blocked;
    ASSERT_TRUE(QFile(blocked.Path() + "/corvane").open(QIODevice::WriteOnly));

    AnswerPinDialog(QString());
    EXPECT_EQ(RunFlow(), CAuthorization::Result::Authorized);
    EXPECT_EQ(m_messages.m_messages,
              QStringList { QStringLiteral("認証情報を保存できませんでした。"
                                           "次回の起動時にはもう一度認証してください。") });
    // Usable for this run.
    EXPECT_FALSE(settings.GetOAuthToken().isEmpty());
    EXPECT_EQ(settings.GetScreenName(), m_pSim->ScreenName());

    const CSettings stored(settings.GetPath());
    EXPECT_TRUE(stored.GetOAuthToken().isEmpty());
    EXPECT_TRUE(stored.GetOAuthTokenSecret().isEmpty());
    EXPECT_EQ(stored.GetScreenName(), m_pSim->ScreenName());
}
