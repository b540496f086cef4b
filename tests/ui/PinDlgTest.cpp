// SPDX-License-Identifier: MIT
#include "ui/PinDlg.h"
#include "ui/resource.h"
#include "DialogTest.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

using namespace DialogTest;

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

        EXPECT_EQ(messages.m_messages, QStringList { QStringLiteral("暗証番号を入力してください。") });
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_NE(dlg.result(), QDialog::Accepted);
        EXPECT_TRUE(pin->text().isEmpty());
    }
}

TEST(PinDlgTest, CancelEndsWithoutChecks)
{
    MessageRecorder messages;
    CPinDlg dlg;
    dlg.show();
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
    clipboard->setText(QStringLiteral("stale"));

    Control<QPushButton>(&dlg, IDC_COPY)->click();
    EXPECT_EQ(clipboard->text(), dlg.m_strUrl);

    auto *pin = Control<QLineEdit>(&dlg, IDC_PIN);
    pin->setText(QStringLiteral("12"));
    pin->setCursorPosition(1);
    clipboard->setText(QStringLiteral("999"));
    Control<QPushButton>(&dlg, IDC_PASTE)->click();
    EXPECT_EQ(pin->text(), QStringLiteral("19992"));
}
