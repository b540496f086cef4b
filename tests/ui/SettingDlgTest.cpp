// SPDX-License-Identifier: MIT
#include "DialogTest.h"
#include "platform/Autostart.h"
#include "ScopedConfigHome.h"
#include "settings/AppConfigStore.h"
#include "settings/Settings.h"
#include "ui/resource.h"
#include "ui/SettingDlg.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QFileInfo>
#include <QKeySequenceEdit>
#include <QComboBox>
#include <QFontComboBox>
#include <QLabel>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

using namespace DialogTest;

namespace {

// The dialog tests open a CSettingDlg on the process-wide CSettings, change its controls, press OK
// or Escape, and then check what reached the settings. SetUp puts that singleton back to known
// values, so a choice saved by one test does not leak into the next. Open has to run before the
// controls are used, because the timeline list is filled only after the dialog is shown. Refused
// input is checked through the texts gathered in m_messages. To prove that values are stored and
// not just held in memory, some tests read the settings file into a second CSettings or open a
// second dialog.
class SettingDlgTest : public ::testing::Test
{
protected:
    // Runs before each test, and the table-driven tests that press OK call it again at the top of
    // each row. It must therefore stay repeatable and reset every setting that a row can change.
    void SetUp() override
    {
        // The list fetch fails at once: nothing listens on port 1.
        qputenv("CORVANE_API_BASE", "http://127.0.0.1:1");
        qputenv("CORVANE_CONSUMER_KEY", "key");
        qputenv("CORVANE_CONSUMER_SECRET", "secret");
        // Comes after the qputenv calls so that the store is reloaded with the variables already
        // in place.
        CAppConfigStore::GetInstance().Reload();
        CSettings &settings = CSettings::GetInstance();
        // Home is on, mentions are off and one list is saved. The failing fetch cannot show that
        // list, so it serves to check that OK keeps what the user could not see.
        settings.SetTimelines({ true, false, QStringList { QStringLiteral("40100002") } });
        // Tests with refused input expect to find this 50 unchanged.
        settings.SetVertPos(50);
        settings.SetKeywordColorsText(QString());
        // An empty name means the primary screen, which the dialog shows as the first entry of its
        // screen box.
        settings.SetScreen(QString());
        settings.SetBandFont(CBandFont());
        settings.SetSpeed(100);
        settings.SetMuteRulesText(QString());
        settings.SetBandKeys({});
    }

    // Shows the dialog and waits until its timeline list is filled.
    void Open(CSettingDlg &dlg)
    {
        dlg.show();
        // Two rows are the fixed lines for home and mentions, which do not depend on the fetch. A
        // failed ASSERT here leaves only this helper, and the calling test runs on.
        ASSERT_TRUE(WaitUntil([&] { return dlg.m_list->count() >= 2; }));
    }

    // The dialog is passed to each accessor because some tests have two dialogs alive at once, and
    // the same ID exists in both.
    QListWidget *Timelines(CSettingDlg &dlg) { return Control<QListWidget>(&dlg, IDC_TIMELINES); }
    QLineEdit *VertPos(CSettingDlg &dlg) { return Control<QLineEdit>(&dlg, IDC_VERT_POS); }
    QComboBox *Screens(CSettingDlg &dlg) { return Control<QComboBox>(&dlg, IDC_SCREEN); }
    QPlainTextEdit *Rules(CSettingDlg &dlg)
    {
        return Control<QPlainTextEdit>(&dlg, IDC_KEYWORD_COLORS);
    }
    // click() runs the connected code before it returns, so tests can read the dialog's result and
    // the settings straight afterwards.
    void ClickOk(CSettingDlg &dlg) { Control<QPushButton>(&dlg, IDOK)->click(); }
    QFontComboBox *Family(CSettingDlg &dlg) { return Control<QFontComboBox>(&dlg, IDC_FONT_FAMILY); }
    QLineEdit *FontSize(CSettingDlg &dlg) { return Control<QLineEdit>(&dlg, IDC_FONT_SIZE); }
    QLineEdit *Outline(CSettingDlg &dlg) { return Control<QLineEdit>(&dlg, IDC_OUTLINE); }
    QComboBox *Speed(CSettingDlg &dlg) { return Control<QComboBox>(&dlg, IDC_SPEED); }
    QPlainTextEdit *Mute(CSettingDlg &dlg) { return Control<QPlainTextEdit>(&dlg, IDC_MUTE_RULES); }
    QLabel *MuteHelp(CSettingDlg &dlg) { return Control<QLabel>(&dlg, IDC_MUTE_HELP); }

    QKeySequenceEdit *PauseKey(CSettingDlg &dlg) { return Control<QKeySequenceEdit>(&dlg, IDC_PAUSE_KEY); }
    QKeySequenceEdit *HideKey(CSettingDlg &dlg) { return Control<QKeySequenceEdit>(&dlg, IDC_HIDE_KEY); }
    QCheckBox *Autostart(CSettingDlg &dlg) { return Control<QCheckBox>(&dlg, IDC_AUTOSTART); }

    // Made anew for each test but not emptied by SetUp, so loops that compare messages clear it
    // themselves for every row.
    MessageRecorder m_messages;
};

} // namespace

// The check marks must mirror the saved flags, home on and mentions off, and an OK without edits
// must write the same flags back.
TEST_F(SettingDlgTest, FailedFetchOffersOnlyTheFixedLinesAndOkKeepsSavedLists)
{
    CSettingDlg dlg;
    Open(dlg);
    QListWidget *list = Timelines(dlg);
    // Has to be an ASSERT: with fewer rows item() returns null and the checks below would
    // dereference it.
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("ホーム"));
    EXPECT_EQ(list->item(0)->checkState(), Qt::Checked);
    EXPECT_EQ(list->item(1)->text(), QStringLiteral("自分宛"));
    EXPECT_EQ(list->item(1)->checkState(), Qt::Unchecked);
    EXPECT_EQ(VertPos(dlg)->text(), QStringLiteral("50"));
    EXPECT_TRUE(Rules(dlg)->toPlainText().isEmpty());

    ClickOk(dlg);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    const CSettings &settings = CSettings::GetInstance();
    EXPECT_TRUE(settings.GetTimelines().m_bHome);
    EXPECT_FALSE(settings.GetTimelines().m_bMention);
    // The lists could not be shown, so the user could not have meant to drop them.
    EXPECT_EQ(settings.GetTimelines().m_listIds, QStringList { QStringLiteral("40100002") });
}

// Each row also ticks the mentions line. If m_bMention is still false after a refusal, the dialog
// checked the position before it applied any other control.
TEST_F(SettingDlgTest, PositionIsValidatedBeforeAnythingIsApplied)
{
    struct Case
    {
        QString typed;
        QString message; // empty: accepted
    };
    // Both ends of the range, 0 and 100, are accepted. 101 and -1 are integers and get the range
    // message, while empty text, trailing letters and a full-width digit get the message for text
    // that is not an integer.
    const Case cases[] = {
        { QStringLiteral("100"), QString() },
        { QStringLiteral("0"), QString() },
        { QStringLiteral("101"), QStringLiteral("Please enter an integer between 0 and 100.") },
        { QStringLiteral("-1"), QStringLiteral("Please enter an integer between 0 and 100.") },
        { QString(), QStringLiteral("Please enter an integer.") },
        { QStringLiteral("5x"), QStringLiteral("Please enter an integer.") },
        { QStringLiteral("９"), QStringLiteral("Please enter an integer.") },
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.typed.toStdString());
        // An accepted row leaves its own position and the ticked mentions line in the singleton,
        // so the next row needs the starting values again.
        SetUp();
        m_messages.m_messages.clear();
        CSettingDlg dlg;
        Open(dlg);
        Timelines(dlg)->item(1)->setCheckState(Qt::Checked);
        VertPos(dlg)->setText(testCase.typed);
        ClickOk(dlg);

        const CSettings &settings = CSettings::GetInstance();
        if (testCase.message.isEmpty()) {
            EXPECT_TRUE(m_messages.m_messages.isEmpty());
            EXPECT_EQ(dlg.result(), QDialog::Accepted);
            EXPECT_EQ(settings.GetVertPos(), testCase.typed.toInt());
        } else {
            EXPECT_EQ(m_messages.m_messages, QStringList { testCase.message });
            EXPECT_TRUE(dlg.isVisible());
            // The refused text is left in the field and selected, so that typing replaces it. In
            // the empty row both sides are empty.
            EXPECT_EQ(VertPos(dlg)->selectedText(), testCase.typed);
            EXPECT_EQ(settings.GetVertPos(), 50);
            EXPECT_FALSE(settings.GetTimelines().m_bMention);
        }
    }
}

// Mentions are already off, so unticking home leaves nothing ticked. The saved list does not count
// as a choice, although its ID is still stored, because the dialog has no row for it.
TEST_F(SettingDlgTest, NoCheckedTimelineIsRefused)
{
    CSettingDlg dlg;
    Open(dlg);
    Timelines(dlg)->item(0)->setCheckState(Qt::Unchecked);
    ClickOk(dlg);
    EXPECT_EQ(m_messages.m_messages,
              QStringList { QStringLiteral("タイムラインの表示を設定してください。") });
    EXPECT_TRUE(dlg.isVisible());
    EXPECT_TRUE(CSettings::GetInstance().GetTimelines().m_bHome);
    EXPECT_EQ(CSettings::GetInstance().GetTimelines().m_listIds,
        QStringList { QStringLiteral("40100002") });
}

TEST_F(SettingDlgTest, OkAppliesEverythingAndCancelNothing)
{
    // The same edits are made twice and only the way of closing differs. After OK each setting
    // must hold the new value, after Escape the one from SetUp.
    for (const bool confirm : { true, false }) {
        SCOPED_TRACE(confirm);
        SetUp();
        CSettingDlg dlg;
        Open(dlg);
        Timelines(dlg)->item(0)->setCheckState(Qt::Unchecked);
        Timelines(dlg)->item(1)->setCheckState(Qt::Checked);
        // The blanks around the number are ignored: " 75 " is saved as 75.
        VertPos(dlg)->setText(QStringLiteral(" 75 "));
        Rules(dlg)->setPlainText(QStringLiteral("@rivedidizav=#ff0000\nnews=#00ff00"));
        // Entry 0 is the primary screen, so entry 1 is the first of QGuiApplication::screens(),
        // whose name is expected below.
        Screens(dlg)->setCurrentIndex(1);
        if (confirm)
            ClickOk(dlg);
        else
            PressKey(&dlg, Qt::Key_Escape);

        EXPECT_FALSE(dlg.isVisible());
        const CSettings &settings = CSettings::GetInstance();
        // Home was unticked, so it is off after OK and still on after Escape. The mentions flag
        // goes the other way.
        EXPECT_EQ(settings.GetTimelines().m_bHome, !confirm);
        EXPECT_EQ(settings.GetTimelines().m_bMention, confirm);
        EXPECT_EQ(settings.GetVertPos(), confirm ? 75 : 50);
        // The editor separates lines with \n but the settings keep \r\n, so the dialog has to
        // convert when saving, and back again when showing.
        EXPECT_EQ(settings.GetKeywordColorsText(),
            confirm ? QStringLiteral("@rivedidizav=#ff0000\r\nnews=#00ff00") : QString());
        // Holds for both ways of closing, since a list that could not be shown is neither dropped
        // nor changed.
        EXPECT_EQ(settings.GetTimelines().m_listIds, QStringList { QStringLiteral("40100002") });
        EXPECT_EQ(
            settings.GetScreen(), confirm ? QGuiApplication::screens().at(0)->name() : QString());
    }
}

TEST_F(SettingDlgTest, RulesTypedOnSeveralLinesAllApplyAndSurviveAReload)
{
    CSettingDlg dlg;
    Open(dlg);
    QPlainTextEdit *rules = Rules(dlg);
    rules->setFocus();
    TypeText(rules, QStringLiteral("ニュース=#ff0000"));
    // Return must start a new line in the editor. If it pressed the dialog's default button
    // instead, the second rule would never be saved.
    PressKey(rules, Qt::Key_Return);
    TypeText(rules, QStringLiteral("@bob=#00ff00"));
    ClickOk(dlg);
    ASSERT_EQ(dlg.result(), QDialog::Accepted);

    CSettings &settings = CSettings::GetInstance();
    EXPECT_EQ(settings.GetKeywordColorsText(), QStringLiteral("ニュース=#ff0000\r\n@bob=#00ff00"));
    // The keyword matches inside a longer word of the text, and the user name plays no part. The
    // colour gets a full alpha byte: #ff0000 becomes 0xFFFF0000.
    EXPECT_EQ(settings.GetKeywordColors().GetColor(
                  QStringLiteral("carol"), QStringLiteral("速報ニュース")),
        0xFFFF0000u);
    // Here the match comes from the user name, as "hello" contains nothing of the rule.
    EXPECT_EQ(settings.GetKeywordColors().GetColor(QStringLiteral("@bob"), QStringLiteral("hello")),
        0xFF00FF00u);

    // A separate object built from the same path sees only what OK wrote to the file, not what the
    // singleton holds in memory.
    const CSettings reloaded(settings.GetPath());
    // Guards the two indexed reads that follow.
    ASSERT_EQ(reloaded.GetKeywordColors().GetRules().size(), 2u);
    EXPECT_EQ(reloaded.GetKeywordColors().GetRules()[0].m_strKeyword, QStringLiteral("ニュース"));
    EXPECT_EQ(reloaded.GetKeywordColors().GetRules()[0].m_color, 0xFFFF0000u);
    EXPECT_EQ(reloaded.GetKeywordColors().GetRules()[1].m_strKeyword, QStringLiteral("@bob"));
    EXPECT_EQ(reloaded.GetKeywordColors().GetRules()[1].m_color, 0xFF00FF00u);

    // Opened again, the dialog shows the same two lines.
    CSettingDlg again;
    Open(again);
    EXPECT_EQ(Rules(again)->toPlainText(), QStringLiteral("ニュース=#ff0000\n@bob=#00ff00"));
}

TEST_F(SettingDlgTest, ScreenChoiceSitsBelowTheOtherControlsAndKeepsAnUnpluggedScreen)
{
    CSettingDlg dlg;
    Open(dlg);
    QComboBox *screens = Screens(dlg);
    // The screen box has to start at or below the bottom edge of the OK button and still end
    // within the dialog's height.
    EXPECT_GE(screens->geometry().top(), Control<QPushButton>(&dlg, IDOK)->geometry().bottom());
    EXPECT_LE(screens->geometry().bottom(), dlg.height());
    // The primary screen first, then every screen by name.
    ASSERT_EQ(screens->count(), 1 + QGuiApplication::screens().size());
    EXPECT_EQ(screens->itemText(0), QStringLiteral("プライマリ画面"));
    EXPECT_EQ(screens->currentIndex(), 0);
    EXPECT_EQ(screens->itemText(1), QGuiApplication::screens().at(0)->name());
    // Closes this dialog without saving before the setting is changed for the second one.
    PressKey(&dlg, Qt::Key_Escape);

    // A screen that is not there now stays chosen until the user picks another.
    CSettings::GetInstance().SetScreen(QStringLiteral("HDMI-9"));
    CSettingDlg again;
    Open(again);
    // The note in brackets belongs to the label only. OK must save the bare name "HDMI-9", or the
    // screen would not be recognised when it is plugged in again.
    EXPECT_EQ(Screens(again)->currentText(), QStringLiteral("HDMI-9 (未接続)"));
    ClickOk(again);
    EXPECT_EQ(CSettings::GetInstance().GetScreen(), QStringLiteral("HDMI-9"));
}

TEST_F(SettingDlgTest, FontSpeedAndMuteRulesAreShownSavedAndShownAgain)
{
    CSettingDlg dlg;
    Open(dlg);
    // 27 and 2 are the size and outline of a default CBandFont, which SetUp stored.
    EXPECT_EQ(FontSize(dlg)->text(), QStringLiteral("27"));
    EXPECT_EQ(Outline(dlg)->text(), QStringLiteral("2"));
    // Speeds are stored in percent and shown as factors: 100 appears as 1× and 150 as 1.5×.
    ASSERT_EQ(Speed(dlg)->count(), 4);
    EXPECT_EQ(Speed(dlg)->currentText(), QStringLiteral("1×"));
    EXPECT_EQ(Mute(dlg)->toPlainText(), QString());
    // Choosing a font in the box counts as a pick, so its name replaces the stored family.
    // FamilyNotPickedKeepsItsName covers the case without a pick.
    Family(dlg)->setCurrentFont(QFont(QStringLiteral("IPAGothic")));
    FontSize(dlg)->setText(QStringLiteral("36"));
    // Checks two things at once: the leading blank is ignored, and 0, meaning no outline, is a
    // valid width and not taken for a missing value.
    Outline(dlg)->setText(QStringLiteral(" 0"));
    Speed(dlg)->setCurrentIndex(Speed(dlg)->findText(QStringLiteral("1.5×")));
    Mute(dlg)->setPlainText(QStringLiteral("spoiler\n@bob"));
    ClickOk(dlg);
    ASSERT_EQ(dlg.result(), QDialog::Accepted);

    const CSettings reloaded(CSettings::GetInstance().GetPath());
    EXPECT_EQ(reloaded.GetBandFont(), (CBandFont { QStringLiteral("IPAGothic"), 36, 0 }));
    EXPECT_EQ(reloaded.GetSpeed(), 150);
    EXPECT_EQ(reloaded.GetMuteRulesText(), QStringLiteral("spoiler\r\n@bob"));
    // The rule is written "@bob" but matches the user name "bob" without the sign. The text "hi"
    // matches neither rule, so the name alone decides.
    EXPECT_TRUE(reloaded.GetMuteRules().IsMuted(QStringLiteral("bob"), QStringLiteral("hi")));

    CSettingDlg again;
    Open(again);
    EXPECT_EQ(Family(again)->currentFont().family(), QStringLiteral("IPAGothic"));
    EXPECT_EQ(FontSize(again)->text(), QStringLiteral("36"));
    EXPECT_EQ(Outline(again)->text(), QStringLiteral("0"));
    EXPECT_EQ(Speed(again)->currentText(), QStringLiteral("1.5×"));
    EXPECT_EQ(Mute(again)->toPlainText(), QStringLiteral("spoiler\n@bob"));
}

// The default family has no font of its own name here: shown under its substitute's name, it is
// kept by its own unless the user picks another.
TEST_F(SettingDlgTest, FamilyNotPickedKeepsItsName)
{
    CSettingDlg dlg;
    Open(dlg);
    ClickOk(dlg);
    ASSERT_EQ(dlg.result(), QDialog::Accepted);
    EXPECT_EQ(CSettings::GetInstance().GetBandFont().m_strFamily, CBandFont::DefaultFamily());
}

// Each row also types a valid position of 20. After a refusal the position must still be 50, which
// shows that one bad font field holds back the other fields too.
TEST_F(SettingDlgTest, FontSizeAndOutlineAreValidatedBeforeAnythingIsApplied)
{
    struct Case
    {
        const char *name;
        QString size;
        QString outline;
        QString message; // empty: accepted
    };
    // Sizes from 12 to 72 and outlines from 0 to 8 are accepted, ends included. Each refused row
    // has just one bad field, so the message shows which of the two was refused.
    const Case cases[] = {
        { "SmallestAndNone", QStringLiteral("12"), QStringLiteral("0"), QString() },
        { "LargestAndWidest", QStringLiteral("72"), QStringLiteral("8"), QString() },
        { "TooSmall", QStringLiteral("11"), QStringLiteral("2"),
          QStringLiteral("Please enter an integer between 12 and 72.") },
        { "TooLarge", QStringLiteral("73"), QStringLiteral("2"),
          QStringLiteral("Please enter an integer between 12 and 72.") },
        { "OutlineTooWide", QStringLiteral("27"), QStringLiteral("9"),
          QStringLiteral("Please enter an integer between 0 and 8.") },
        { "OutlineNegative", QStringLiteral("27"), QStringLiteral("-1"),
          QStringLiteral("Please enter an integer between 0 and 8.") },
        { "SizeNoNumber", QStringLiteral("big"), QStringLiteral("2"),
          QStringLiteral("Please enter an integer.") },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        m_messages.m_messages.clear();
        CSettingDlg dlg;
        Open(dlg);
        VertPos(dlg)->setText(QStringLiteral("20"));
        FontSize(dlg)->setText(c.size);
        Outline(dlg)->setText(c.outline);
        ClickOk(dlg);
        const CSettings &settings = CSettings::GetInstance();
        if (c.message.isEmpty()) {
            EXPECT_TRUE(m_messages.m_messages.isEmpty());
            EXPECT_EQ(settings.GetBandFont().m_nSize, c.size.toInt());
            EXPECT_EQ(settings.GetBandFont().m_nOutline, c.outline.toInt());
        } else {
            EXPECT_EQ(m_messages.m_messages, QStringList { c.message });
            EXPECT_TRUE(dlg.isVisible());
            // Compares the whole font, so a valid size next to a bad outline, or the reverse, must
            // not have been applied by itself.
            EXPECT_EQ(settings.GetBandFont(), CBandFont());
            EXPECT_EQ(settings.GetVertPos(), 50);
        }
    }
}

TEST_F(SettingDlgTest, BadMuteRuleIsReportedAsTypedAndLeftOut)
{
    CSettingDlg dlg;
    Open(dlg);
    // Kept for the last check: once the bad rule is gone, the label must return to exactly this
    // text.
    const QString help = MuteHelp(dlg)->text();
    EXPECT_TRUE(help.contains(QStringLiteral("正規表現"))) << help.toStdString();
    Mute(dlg)->setPlainText(QStringLiteral("spoiler\n/(unclosed/"));
    EXPECT_TRUE(MuteHelp(dlg)->text().startsWith(QStringLiteral("2行目は使われません: ")))
        << MuteHelp(dlg)->text().toStdString();
    ClickOk(dlg);
    // Unlike a bad number, a bad rule does not stop OK. The text is saved as typed, so the user
    // can correct it later, and only the usable rules take effect.
    ASSERT_EQ(dlg.result(), QDialog::Accepted);
    const CSettings &settings = CSettings::GetInstance();
    EXPECT_EQ(settings.GetMuteRulesText(), QStringLiteral("spoiler\r\n/(unclosed/"));
    EXPECT_TRUE(settings.GetMuteRules().IsMuted(QStringLiteral("a"), QStringLiteral("spoiler")));
    // The bad pattern must not fall back to a plain keyword: this text contains "(unclosed"
    // literally and is still not muted.
    EXPECT_FALSE(settings.GetMuteRules().IsMuted(QStringLiteral("a"), QStringLiteral("(unclosed")));
    // The dialog is closed by now but the object still exists, so its label goes on following the
    // editor.
    Mute(dlg)->setPlainText(QStringLiteral("spoiler"));
    EXPECT_EQ(MuteHelp(dlg)->text(), help);
}

TEST_F(SettingDlgTest, NewControlsSitBelowTheScreenAndBesideTheColourRules)
{
    CSettingDlg dlg;
    Open(dlg);
    const QRect screens = Screens(dlg)->geometry();
    // The element type is spelled out because the controls have different classes and a bare
    // braced list would not compile.
    for (QWidget *control : std::initializer_list<QWidget *> { Family(dlg), FontSize(dlg),
                                                                Outline(dlg), Speed(dlg) }) {
        SCOPED_TRACE(control->objectName().toStdString());
        EXPECT_GT(control->geometry().top(), screens.bottom());
        EXPECT_LE(control->geometry().bottom(), dlg.height());
        EXPECT_LE(control->geometry().right(), dlg.width());
    }
    // The mute rules stand to the right of the colour rules, with no shared column of pixels.
    EXPECT_GT(Mute(dlg)->geometry().left(), Rules(dlg)->geometry().right());
    EXPECT_LE(MuteHelp(dlg)->geometry().right(), dlg.width());
    EXPECT_FALSE(Speed(dlg)->toolTip().isEmpty());
}

TEST_F(SettingDlgTest, BandKeysAndAutostartAreShownSavedAndShownAgain)
{
    // Stands before the first dialog, because the checkbox mirrors a file that must not exist yet:
    // the box is expected to start unchecked.
    const ScopedConfigHome configHome;
    {
        CSettingDlg dlg;
        Open(dlg);
        EXPECT_TRUE(PauseKey(dlg)->keySequence().isEmpty());
        EXPECT_TRUE(HideKey(dlg)->keySequence().isEmpty());
        EXPECT_FALSE(Autostart(dlg)->isChecked());
        // The key fields are disabled on the offscreen platform, so the sequences are set from
        // code instead of typed. OK saves them all the same.
        PauseKey(dlg)->setKeySequence(QKeySequence(QStringLiteral("Ctrl+Alt+P")));
        HideKey(dlg)->setKeySequence(QKeySequence(QStringLiteral("Meta+F12")));
        Autostart(dlg)->setChecked(true);
        ClickOk(dlg);
        ASSERT_EQ(dlg.result(), QDialog::Accepted);
    }
    const CSettings reloaded(CSettings::GetInstance().GetPath());
    EXPECT_EQ(reloaded.GetBandKeys(), (CSettings::CBandKeys { "Ctrl+Alt+P", "Meta+F12" }));
    // The file's existence is what the autostart state amounts to: ticking the box creates it, and
    // unticking it below removes it.
    EXPECT_TRUE(QFileInfo::exists(CAutostart::EntryPath()));

    {
        CSettingDlg again;
        Open(again);
        EXPECT_EQ(PauseKey(again)->keySequence(), QKeySequence(QStringLiteral("Ctrl+Alt+P")));
        EXPECT_EQ(HideKey(again)->keySequence(), QKeySequence(QStringLiteral("Meta+F12")));
        EXPECT_TRUE(Autostart(again)->isChecked());
        // Cleared, as the edit's clear button does.
        PauseKey(again)->clear();
        Autostart(again)->setChecked(false);
        ClickOk(again);
        ASSERT_EQ(again.result(), QDialog::Accepted);
    }
    // Clearing one key stores an empty string for it and leaves the other key as it was.
    EXPECT_EQ(CSettings::GetInstance().GetBandKeys(), (CSettings::CBandKeys { {}, "Meta+F12" }));
    EXPECT_FALSE(QFileInfo::exists(CAutostart::EntryPath()));

    // The box shows the file, whoever made it.
    ASSERT_TRUE(CAutostart::Enable(QStringLiteral("/usr/bin/corvane")));
    CSettingDlg third;
    Open(third);
    EXPECT_TRUE(Autostart(third)->isChecked());
}

// Keys can be grabbed only from an X server; elsewhere (here the offscreen platform, as on
// Wayland) the fields say why they cannot be used.
TEST_F(SettingDlgTest, BandKeysOutsideX11AreDisabledAndSayWhy)
{
    CSettingDlg dlg;
    Open(dlg);
    for (QKeySequenceEdit *edit : { PauseKey(dlg), HideKey(dlg) }) {
        SCOPED_TRACE(edit->objectName().toStdString());
        EXPECT_FALSE(edit->isEnabled());
        EXPECT_FALSE(edit->toolTip().isEmpty());
    }
}

// The new controls take free room: none covers another control.
TEST_F(SettingDlgTest, BandKeysAndAutostartCoverNoOtherControl)
{
    CSettingDlg dlg;
    Open(dlg);
    for (QWidget *mine :
         std::initializer_list<QWidget *> { PauseKey(dlg), HideKey(dlg), Autostart(dlg) }) {
        SCOPED_TRACE(mine->objectName().toStdString());
        EXPECT_LE(mine->geometry().right(), dlg.width());
        EXPECT_LE(mine->geometry().bottom(), dlg.height());
        // Only direct children are compared, because geometry() is relative to the parent widget
        // and the rectangles of deeper ones would use another origin.
        for (QWidget *other : dlg.findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            // A control always intersects itself, and a hidden one covers nothing the user can
            // see.
            if (other == mine || other->isHidden())
                continue;
            EXPECT_FALSE(mine->geometry().intersects(other->geometry()))
                << other->metaObject()->className() << " " << other->objectName().toStdString();
        }
    }
}

// The arrow keys change the number by one and stop at the ends: 99 goes to 100 and stays there,
// and 0 does not go below 0.
TEST_F(SettingDlgTest, UpDownStepsTheNumberWithinItsRange)
{
    CSettingDlg dlg;
    Open(dlg);
    QLineEdit *edit = VertPos(dlg);
    edit->setText(QStringLiteral("99"));
    PressKey(edit, Qt::Key_Up);
    EXPECT_EQ(edit->text(), QStringLiteral("100"));
    PressKey(edit, Qt::Key_Up);
    EXPECT_EQ(edit->text(), QStringLiteral("100"));
    edit->setText(QStringLiteral("0"));
    PressKey(edit, Qt::Key_Down);
    EXPECT_EQ(edit->text(), QStringLiteral("0"));
}

TEST_F(SettingDlgTest, InsertColorStartsFromTheLinesColourAndInsertsAtTheCaret)
{
    struct Case
    {
        const char *name;
        QString text;
        QColor expectedInitial;
        QColor chosen;
        QString expectedText;
    };
    // The picked colour is inserted without replacing the one on the line, so the first row ends
    // up with both. SetUp is not needed between rows, as none of them presses OK.
    const Case cases[] = {
        { "rule line preselects its colour", QStringLiteral("@rivedidizav=#ff0000"),
          QColor(255, 0, 0), QColor(0, 0, 255), QStringLiteral("@rivedidizav=#ff0000#0000ff") },
        { "empty line starts from black", QString(), QColor(0, 0, 0), QColor(0, 0, 0),
          QStringLiteral("#000000") },
    };
    for (const Case &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        CSettingDlg dlg;
        Open(dlg);
        QPlainTextEdit *rules = Rules(dlg);
        rules->setPlainText(testCase.text);
        // setPlainText leaves the caret at the start, and the expected texts have the new colour
        // at the end.
        rules->moveCursor(QTextCursor::End);

        QColor initial;
        // Has to be queued before the click: the picker is modal, so click() returns only once it
        // is closed. The timer fires inside the picker's own event loop, while the captured locals
        // are still alive.
        QTimer::singleShot(0, [&] {
            auto *picker = qobject_cast<QColorDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(picker, nullptr);
            // Read before another colour is set, since this is the one the dialog passed in.
            initial = picker->currentColor();
            picker->setCurrentColor(testCase.chosen);
            picker->accept();
        });
        Control<QPushButton>(&dlg, IDC_INSERT_COLOR)->click();

        EXPECT_EQ(initial, testCase.expectedInitial);
        EXPECT_EQ(rules->toPlainText(), testCase.expectedText);
    }
}

TEST_F(SettingDlgTest, CancelledPickerChangesNothing)
{
    CSettingDlg dlg;
    Open(dlg);
    Rules(dlg)->setPlainText(QStringLiteral("a=#123456"));
    // Closing the picker counts as a cancel. It is queued ahead of the click for the same reason
    // as in the test above.
    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    Control<QPushButton>(&dlg, IDC_INSERT_COLOR)->click();
    EXPECT_EQ(Rules(dlg)->toPlainText(), QStringLiteral("a=#123456"));
}

TEST(FormatColorTest, LowerCaseHexOfRedGreenBlue)
{
    // Each channel takes two digits, so 0x0C becomes "0c" and not "c".
    EXPECT_EQ(FormatColor(qRgb(0xAB, 0x0C, 0xFF)), QStringLiteral("#ab0cff"));
    // Alpha is left out: a fully transparent black gives the same text as an opaque one.
    EXPECT_EQ(FormatColor(qRgba(0, 0, 0, 0)), QStringLiteral("#000000"));
}
