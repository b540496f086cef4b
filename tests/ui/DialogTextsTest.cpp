// SPDX-License-Identifier: MIT
#include "app/Controller.h"
#include "DialogTest.h"
#include "JapaneseText.h"
#include "platform/Translations.h"
#include "ScopedConfigHome.h"
#include "service/PollHealth.h"
#include "settings/AppConfigStore.h"
#include "ui/AuthorizationWaitDlg.h"
#include "ui/ListWaitDlg.h"
#include "ui/LoginDlg.h"
#include "ui/PinDlg.h"
#include "ui/RecentDlg.h"
#include "ui/resource.h"
#include "ui/ServerDlg.h"
#include "ui/SettingDlg.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QKeySequence>
#include <QMap>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace DialogTest;

namespace {

// Used where text is measured without Qt::TextShowMnemonic: there the ampersand would count as a
// character of its own and make the text look wider than it is drawn.
QString WithoutMnemonic(QString text)
{
    return text.remove(QLatin1Char('&'));
}

// Why the control's text does not fit the room its style gives it; empty when it fits.
QString Overflow(QWidget *control)
{
    // Measures with the control's own font and style, so the answer holds for the style and font
    // the test runs under. A control of a type not handled below counts as fitting.
    const QFontMetrics metrics(control->font());
    QStyle *style = control->style();
    if (auto *button = qobject_cast<QPushButton *>(control)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = button->text();
        // A style may keep extra room for the default frame of such a button, which makes its
        // contents rectangle smaller. Without this feature the room could be measured too wide.
        if (button->autoDefault() || button->isDefault())
            option.features |= QStyleOptionButton::AutoDefaultButton;
        const QRect room = style->subElementRect(QStyle::SE_PushButtonContents, &option, button);
        const QRect needed = metrics.boundingRect(room, Qt::AlignCenter | Qt::TextShowMnemonic,
                                                  button->text());
        // The style's own margin around a button's text, as its size hint asks for.
        const int margin = style->pixelMetric(QStyle::PM_ButtonMargin, &option, button);
        // The width has to hold the margin as well: text 60 wide with a margin of 8 needs 68, so a
        // room of 66 fails although the text's own rectangle lies inside it.
        if (needed.width() + margin > room.width() || !room.contains(needed))
            return QStringLiteral("needs %1+%2 of %3 wide")
                .arg(needed.width()).arg(margin).arg(room.width());
    } else if (auto *check = qobject_cast<QCheckBox *>(control)) {
        QStyleOptionButton option;
        option.initFrom(check);
        option.text = check->text();
        // This rectangle leaves out the check mark's square, so just the room beside it counts.
        const QRect room = style->subElementRect(QStyle::SE_CheckBoxContents, &option, check);
        const QRect needed = metrics.boundingRect(
            room, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextShowMnemonic, check->text());
        if (!room.contains(needed))
            return QStringLiteral("needs %1 of %2 wide").arg(needed.width()).arg(room.width());
    } else if (auto *box = qobject_cast<QGroupBox *>(control)) {
        QStyleOptionGroupBox option;
        option.initFrom(box);
        option.text = box->title();
        option.textAlignment = box->alignment();
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        // The style places a group box title itself, so there is no room to compare with: the
        // check is whether the label's rectangle stays within the box.
        const QRect label =
            style->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
        if (!box->rect().contains(label))
            return QStringLiteral("title ends at %1 of %2").arg(label.right()).arg(box->width());
    } else if (auto *label = qobject_cast<QLabel *>(control)) {
        const QRect room = label->contentsRect();
        // A wrapped text grows downwards instead of sideways, so the height can be what overflows;
        // the message gives both sizes for that reason.
        const int flags = label->alignment() | (label->wordWrap() ? Qt::TextWordWrap : 0);
        const QRect needed = metrics.boundingRect(room, flags, WithoutMnemonic(label->text()));
        if (!room.contains(needed))
            return QStringLiteral("needs %1x%2 of %3x%4")
                .arg(needed.width()).arg(needed.height()).arg(room.width()).arg(room.height());
    }
    return QString();
}

// QAbstractButton covers push buttons and check boxes alike. Controls without a caption of their
// own, such as line edits, give an empty string, and both tests below pass over those.
QString ShownText(QWidget *control)
{
    if (auto *button = qobject_cast<QAbstractButton *>(control))
        return button->text();
    if (auto *box = qobject_cast<QGroupBox *>(control))
        return box->title();
    if (auto *label = qobject_cast<QLabel *>(control))
        return label->text();
    return QString();
}

class DialogTextsTest : public ::testing::TestWithParam<QLocale::Language>
{
protected:
    void SetUp() override
    {
        // No application configuration: the band's poller and the list fetch fail at once.
        for (const char *name : { "CORVANE_API_BASE", "CORVANE_CONSUMER_KEY",
                                  "CORVANE_CONSUMER_SECRET" })
            qunsetenv(name);
    }

    // Members are built in this order and destroyed in reverse, so the configuration home is in
    // place before the controller is made and outlives it.
    ScopedConfigHome m_configHome;
    MessageRecorder m_messages;
    CController m_controller { CSettings::GetInstance() };
    CLoopbackRedirect m_redirect;
};

} // namespace

// Every control of every dialog shows its text whole, in the language of the test.
TEST_P(DialogTextsTest, EveryTextFitsItsControl)
{
    // Has to exist before the dialogs are made, so that they come up with their texts in this
    // language.
    const CTranslations translations{ QLocale(GetParam()) };
    const bool japanese = GetParam() == QLocale::Japanese;
    // Factories instead of ready dialogs: the loop makes one, checks it and destroys it before it
    // makes the next, so two of them never stand side by side.
    const std::function<std::unique_ptr<QDialog>()> makers[] = {
        [this] {
            auto dlg = std::make_unique<CLoginDlg>(m_controller);
            m_controller.GetBand().Stop();
            return std::unique_ptr<QDialog>(std::move(dlg));
        },
        // The status line at its longest: a refused token with a long detail, after a success.
        [this] {
            auto dlg = std::make_unique<CLoginDlg>(m_controller);
            m_controller.GetBand().Stop();
            const QString detail = QStringLiteral("the rate limit came before the last page");
            const CPollHealth health { 1, { CPollFailure::Kind::Token, detail } };
            Control<QLabel>(dlg.get(), IDC_POLL_HEALTH)->setText(PollHealthText(health));
            return std::unique_ptr<QDialog>(std::move(dlg));
        },
        [] { return std::unique_ptr<QDialog>(std::make_unique<CPinDlg>()); },
        // The same dialog while the code may come back by itself says other things.
        [this] {
            auto dlg = std::make_unique<CPinDlg>();
            // The dialog gets a plain pointer, so the redirect is a member of the fixture and
            // outlives it.
            dlg->WaitFor(&m_redirect, QString());
            return std::unique_ptr<QDialog>(std::move(dlg));
        },
        [] { return std::unique_ptr<QDialog>(std::make_unique<CListWaitDlg>()); },
        [] { return std::unique_ptr<QDialog>(std::make_unique<CSettingDlg>()); },
        [] {
            return std::unique_ptr<QDialog>(std::make_unique<CServerDlg>(
                CAppConfigStore::GetInstance(), CAppConfig::UserPath()));
        },
        [] {
            return std::unique_ptr<QDialog>(std::make_unique<CAuthorizationWaitDlg>(
                nullptr, [](const std::atomic<bool> &) {}));
        },
        [] {
            // Static because the dialog lives on after this lambda has returned and may still
            // refer to the list.
            static const CRecentPosts none;
            return std::unique_ptr<QDialog>(std::make_unique<CRecentDlg>(none));
        },
    };
    for (const auto &make : makers) {
        const std::unique_ptr<QDialog> dlg = make();
        SCOPED_TRACE(dlg->metaObject()->className());
        int texts = 0;
        for (QWidget *control : dlg->findChildren<QWidget *>()) {
            const QString text = ShownText(control);
            if (text.isEmpty())
                continue;
            // Counted so that a dialog in which no text is found fails below instead of passing
            // without a single check.
            ++texts;
            SCOPED_TRACE(text.toStdString());
            // In the Japanese run a text other than OK must hold Japanese characters, and in the
            // English run none may. A text left in the wrong language thus fails in one of the two
            // runs; OK reads the same in both.
            EXPECT_EQ(HasJapanese(text), japanese && text != QStringLiteral("OK"));
            EXPECT_EQ(Overflow(control), QString());
        }
        EXPECT_GT(texts, 0);
    }
}

// Alt and a letter reaches one control of the control window, in either language.
TEST_P(DialogTextsTest, ControlWindowKeysAreDistinct)
{
    const CTranslations translations{ QLocale(GetParam()) };
    CLoginDlg dlg(m_controller);
    m_controller.GetBand().Stop();
    // Keeps the text with its key, so a clash can name both controls.
    QMap<QKeySequence, QString> taken;
    for (QWidget *control : dlg.findChildren<QWidget *>()) {
        // The key comes from the ampersand in the text: "(&F)" gives Alt+F. A text without one, or
        // an empty text, gives an empty sequence and is skipped.
        const QKeySequence key = QKeySequence::mnemonic(ShownText(control));
        if (key.isEmpty())
            continue;
        EXPECT_FALSE(taken.contains(key))
            << ShownText(control).toStdString() << " and " << taken.value(key).toStdString();
        taken.insert(key, ShownText(control));
    }
    // Without this the test would also pass if no control had a key at all.
    EXPECT_FALSE(taken.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Languages, DialogTextsTest,
                         ::testing::Values(QLocale::Japanese, QLocale::English),
                         [](const ::testing::TestParamInfo<QLocale::Language> &info) {
                             // Names the runs by language code, "ja" and "en", since test names
                             // allow no free text.
                             return QLocale::languageToCode(info.param).toStdString();
                         });
