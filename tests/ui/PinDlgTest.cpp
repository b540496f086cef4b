// SPDX-License-Identifier: MIT
#include "ui/PinDlg.h"
#include "ui/resource.h"
#include "account/LoopbackClient.h"
#include "DialogTest.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QUrl>

#include <gtest/gtest.h>

using namespace DialogTest;

// Drives CPinDlg through its own controls while a MessageRecorder collects the messages it shows.
// In the plain tests the code is typed or pasted, and OK trims it into m_strPin or refuses it. The
// PinDlgRedirectTest fixture also gives the dialog a listening CLoopbackRedirect, so it can finish
// when the browser brings the code, or go back to typing on request. The URL and the redirect are
// both set before show().
TEST(PinDlgTest, OkTrimsThePinAndShowsItTrimmed)
{
    MessageRecorder messages;
    CPinDlg dlg;
    dlg.m_strUrl = QStringLiteral("http://127.0.0.1:1/oauth/authorize?oauth_token=abc");
    dlg.show();
    auto *pin = Control<QLineEdit>(&dlg, IDC_PIN);
    ASSERT_NE(pin, nullptr);
    EXPECT_TRUE(pin->text().isEmpty());
    EXPECT_EQ(Control<QLineEdit>(&dlg, IDC_AUTHORIZE_URL)->text(), dlg.m_strUrl);

    // Ideographic space and tab count as white space too.
    TypeText(pin, QStringLiteral("  \t1234567\u3000"));
    Control<QPushButton>(&dlg, IDOK)->click();

    EXPECT_TRUE(messages.m_messages.isEmpty());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.m_strPin, QStringLiteral("1234567"));
    EXPECT_EQ(pin->text(), QStringLiteral("1234567"));
}

TEST(PinDlgTest, BlankPinIsRefusedAndTheDialogStaysOpen)
{
    // The empty string is not typed at all, so the untouched box is covered as well as one holding
    // only white space.
    for (const QString &typed : { QString(), QStringLiteral("   "), QStringLiteral("\u3000 ") }) {
        SCOPED_TRACE(typed.toStdString());
        MessageRecorder messages;
        CPinDlg dlg;
        dlg.show();
        auto *pin = Control<QLineEdit>(&dlg, IDC_PIN);
        if (!typed.isEmpty())
            TypeText(pin, typed);
        // Enter takes the same path as the OK button.
        PressKey(pin, Qt::Key_Return);

        // Comparing the whole list demands exactly one message; the recorder is new in each round.
        EXPECT_EQ(messages.m_messages, QStringList { QStringLiteral("暗証番号を入力してください。") });
        EXPECT_TRUE(dlg.isVisible());
        // A QDialog that has not finished also reports 0, the value of Rejected, so isVisible() is
        // what tells a refusal from a cancel.
        EXPECT_NE(dlg.result(), QDialog::Accepted);
        EXPECT_TRUE(pin->text().isEmpty());
    }
}

TEST(PinDlgTest, CancelEndsWithoutChecks)
{
    MessageRecorder messages;
    CPinDlg dlg;
    dlg.show();
    // The box is still blank here, a state in which OK would bring the message.
    Control<QPushButton>(&dlg, IDCANCEL)->click();
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_TRUE(messages.m_messages.isEmpty());
}

TEST(PinDlgTest, CopyTakesTheUrlAndPasteInsertsAtTheCaret)
{
    CPinDlg dlg;
    dlg.m_strUrl = QStringLiteral("http://127.0.0.1:1/oauth/authorize?oauth_token=xyz");
    dlg.show();
    QClipboard *clipboard = QGuiApplication::clipboard();
    // Other text goes in first, so the check below passes only if the button really copies.
    clipboard->setText(QStringLiteral("stale"));

    Control<QPushButton>(&dlg, IDC_COPY)->click();
    EXPECT_EQ(clipboard->text(), dlg.m_strUrl);

    auto *pin = Control<QLineEdit>(&dlg, IDC_PIN);
    pin->setText(QStringLiteral("12"));
    // The caret stands between 1 and 2, so pasting 999 gives 1 + 999 + 2 = 19992.
    pin->setCursorPosition(1);
    clipboard->setText(QStringLiteral("999"));
    Control<QPushButton>(&dlg, IDC_PASTE)->click();
    EXPECT_EQ(pin->text(), QStringLiteral("19992"));
}

namespace {

class PinDlgRedirectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // SetUrlOpener returns the opener it replaces. The new one captures this, so TearDown has
        // to put the old one back before the fixture is gone.
        m_previousOpener =
            CAuthorization::SetUrlOpener([this](const QUrl &url) { m_opened.append(url); });
        // A failed assertion here skips the test body, but TearDown still runs and restores the
        // opener.
        ASSERT_TRUE(m_redirect.Listen());
        m_redirect.Expect(QStringLiteral("st-1"));
        m_dlg.m_strUrl = QStringLiteral("http://127.0.0.1:1/oauth/authorize?redirect_uri=loop");
        m_dlg.WaitFor(&m_redirect, TypedCodeUrl);
        m_dlg.show();
    }

    void TearDown() override { CAuthorization::SetUrlOpener(m_previousOpener); }

    bool TypingEnabled()
    {
        return Control<QLineEdit>(&m_dlg, IDC_PIN)->isEnabled()
            && Control<QPushButton>(&m_dlg, IDC_PASTE)->isEnabled()
            && Control<QPushButton>(&m_dlg, IDOK)->isEnabled();
    }

    // Differs from m_strUrl only in redirect_uri, which lets a test tell which of the two pages is
    // shown or opened.
    const QString TypedCodeUrl =
        QStringLiteral("http://127.0.0.1:1/oauth/authorize?redirect_uri=oob");
    CAuthorization::UrlOpener m_previousOpener;
    QList<QUrl> m_opened;
    MessageRecorder m_messages;
    // Declared before m_dlg, which gets a pointer to it: members are destroyed in reverse order,
    // so the dialog goes first.
    CLoopbackRedirect m_redirect;
    CPinDlg m_dlg;
};

} // namespace

TEST_F(PinDlgRedirectTest, ClosesByItselfWhenTheBrowserBringsTheCode)
{
    EXPECT_FALSE(TypingEnabled());
    EXPECT_TRUE(Control<QPushButton>(&m_dlg, IDC_TYPE_CODE)->isVisible());
    // The port is read back from the redirect URI, as Listen() was given none.
    const quint16 port = static_cast<quint16>(QUrl(m_redirect.RedirectUri()).port());

    // The state matches the st-1 given to Expect() in SetUp.
    ExchangeWithLoopback(port, LoopbackGet("/callback?code=c-7&state=st-1"));

    EXPECT_EQ(m_dlg.result(), QDialog::Accepted);
    EXPECT_FALSE(m_dlg.isVisible());
    // The code stays in the redirect object; m_strPin is filled only from the box.
    EXPECT_TRUE(m_dlg.m_strPin.isEmpty());
    EXPECT_EQ(m_redirect.Code(), QStringLiteral("c-7"));
    EXPECT_TRUE(m_messages.m_messages.isEmpty());
    EXPECT_TRUE(m_opened.isEmpty());
}

TEST_F(PinDlgRedirectTest, TypingTheCodeOpensItsPageAndStopsListening)
{
    auto *typeCode = Control<QPushButton>(&m_dlg, IDC_TYPE_CODE);
    // Reached by its accelerator, as from the keyboard.
    EXPECT_TRUE(typeCode->text().contains(QStringLiteral("(&E)")));
    typeCode->click();

    EXPECT_FALSE(m_redirect.IsListening());
    // One entry means the page was opened once, and that showing the dialog opened nothing.
    EXPECT_EQ(m_opened, QList<QUrl>({ QUrl(TypedCodeUrl) }));
    EXPECT_EQ(Control<QLineEdit>(&m_dlg, IDC_AUTHORIZE_URL)->text(), TypedCodeUrl);
    EXPECT_TRUE(TypingEnabled());
    EXPECT_FALSE(typeCode->isVisible());

    TypeText(Control<QLineEdit>(&m_dlg, IDC_PIN), QStringLiteral(" code-x "));
    Control<QPushButton>(&m_dlg, IDOK)->click();
    EXPECT_EQ(m_dlg.result(), QDialog::Accepted);
    EXPECT_EQ(m_dlg.m_strPin, QStringLiteral("code-x"));
    EXPECT_TRUE(m_messages.m_messages.isEmpty());
}
