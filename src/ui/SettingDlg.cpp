// SPDX-License-Identifier: MIT
#include "ui/SettingDlg.h"

#include "display/MuteRules.h"
#include "platform/Autostart.h"
#include "platform/GlobalKeys.h"
#include "platform/Texts.h"
#include "settings/Settings.h"
#include "ui/DialogLayout.h"
#include "ui/ListWaitDlg.h"
#include "ui/MessageBox.h"
#include "ui/resource.h"
#include "ui/UpDownCtrl.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTextBlock>

#include <mutex>

namespace {

// Edits the band's settings in members of its own and hands them over as one set on OK. The
// constructor builds the controls and loads the members; the first show copies them to the
// controls with UpdateData(false) and then queues the fetch of the timelines. On OK,
// UpdateData(true) brings the values back, and OnOK checks the chosen timelines, stores everything
// under the settings' lock, saves it and changes autostart last. The lines of the list and m_items
// run in parallel: row i of one belongs to entry i of the other.
constexpr int MaxColorLineLength = 255;

} // namespace

// Each channel becomes two lowercase hex digits, padded with a zero, and alpha is dropped:
// qRgb(255, 136, 0) gives #ff8800.
QString FormatColor(QRgb color)
{
    return QStringLiteral("#%1%2%3")
        .arg(qRed(color), 2, 16, QLatin1Char('0'))
        .arg(qGreen(color), 2, 16, QLatin1Char('0'))
        .arg(qBlue(color), 2, 16, QLatin1Char('0'));
}

// Loads only the members, at its end; the controls get their values from OnInitDialog at the first
// show.
CSettingDlg::CSettingDlg(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(LoadText(TextId::SettingTitle));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    // The band's screen, font and speed sit below the other controls, the mute rules beside
    // them; the dialog grows to hold them.
    CDialogLayout layout(this, 8, 551, 267);
    layout.Add(new QGroupBox(LoadText(TextId::TimelinesGroup)), IDC_STATIC, 7, 7, 131,
               176);
    m_list = layout.Add(new QListWidget, IDC_TIMELINES, 16, 19, 114, 156);
    // The lines must stay in the order they were added: a sorted list would no longer match
    // m_items, and OnOK would store the wrong timelines.
    m_list->setSortingEnabled(false);
    layout.Add(new QGroupBox(LoadText(TextId::DisplayGroup)), IDC_STATIC, 144, 7, 244, 176);
    auto *vertPosLabel = layout.Add(new QLabel(LoadText(TextId::VertPosLabel)), IDC_STATIC,
                                    173, 19, 65, 14);
    vertPosLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_pVertPosEdit = layout.Add(new QLineEdit, IDC_VERT_POS, 238, 19, 40, 14);
    vertPosLabel->setBuddy(m_pVertPosEdit);
    m_spin = layout.Add(new CUpDownCtrl, IDC_VERT_POS_SPIN, 261, 12, 11, 14);
    m_spin->SetBuddy(m_pVertPosEdit);
    layout.Add(new QLabel(LoadText(TextId::PercentLabel)), IDC_STATIC, 282, 19, 33, 14)
        ->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    auto *colorsLabel = layout.Add(new QLabel(LoadText(TextId::KeywordColorsLabel)),
                                   IDC_STATIC, 153, 50, 200, 8);
    m_edit = layout.Add(new QPlainTextEdit, IDC_KEYWORD_COLORS, 153, 60, 101, 115);
    m_edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tab moves on to the next control instead of typing a tab, so the keyboard can leave the
    // edit.
    m_edit->setTabChangesFocus(true);
    colorsLabel->setBuddy(m_edit);
    auto *help = layout.Add(
        new QLabel(LoadText(TextId::KeywordColorsHelp)),
        IDC_STATIC, 259, 60, 121, 99);
    help->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    help->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    help->setWordWrap(true);
    CDialogLayout::FitText(help);
    auto *insertColor =
        layout.Add(new QPushButton(LoadText(TextId::InsertColorButton)), IDC_INSERT_COLOR, 258, 161, 50, 14);
    layout.Add(new QGroupBox(LoadText(TextId::MuteGroup)), IDC_STATIC, 394, 7, 150, 176);
    auto *muteLabel = layout.Add(new QLabel(LoadText(TextId::MuteRulesLabel)), IDC_STATIC, 403,
                                 19, 132, 8);
    m_pMuteEdit = layout.Add(new QPlainTextEdit, IDC_MUTE_RULES, 403, 29, 132, 96);
    m_pMuteEdit->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_pMuteEdit->setTabChangesFocus(true);
    muteLabel->setBuddy(m_pMuteEdit);
    // Has no text yet: ShowMuteProblems supplies either the help or the list of problems.
    m_pMuteHelp = layout.Add(new QLabel, IDC_MUTE_HELP, 403, 129, 132, 46);
    m_pMuteHelp->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_pMuteHelp->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_pMuteHelp->setWordWrap(true);
    auto *ok = layout.Add(new QPushButton(LoadText(TextId::OkButton)), IDOK, 438, 189, 50, 14);
    ok->setDefault(true);
    auto *cancel =
        layout.Add(new QPushButton(LoadText(TextId::CancelButton)), IDCANCEL, 494, 189, 50, 14);
    auto *screenLabel =
        layout.Add(new QLabel(LoadText(TextId::ScreenLabel)), IDC_STATIC, 7, 210, 90, 14);
    screenLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_pScreenCombo = layout.Add(new QComboBox, IDC_SCREEN, 100, 210, 150, 14);
    screenLabel->setBuddy(m_pScreenCombo);

    const auto addLabel = [&](TextId text, int x, int y, int width, Qt::Alignment alignment) {
        auto *label = layout.Add(new QLabel(LoadText(text)), IDC_STATIC, x, y, width, 14);
        label->setAlignment(alignment | Qt::AlignVCenter);
        return label;
    };
    auto *fontLabel = addLabel(TextId::FontLabel, 7, 228, 90, Qt::AlignLeft);
    m_pFontCombo = layout.Add(new QFontComboBox, IDC_FONT_FAMILY, 100, 228, 150, 14);
    // The band draws outlines of the glyphs, which bitmap fonts do not have.
    m_pFontCombo->setFontFilters(QFontComboBox::ScalableFonts);
    fontLabel->setBuddy(m_pFontCombo);
    auto *sizeLabel = addLabel(TextId::FontSizeLabel, 256, 228, 70, Qt::AlignRight);
    m_pFontSizeEdit = layout.Add(new QLineEdit, IDC_FONT_SIZE, 328, 228, 34, 14);
    sizeLabel->setBuddy(m_pFontSizeEdit);
    // Lies over the right end of its edit: 351 + 11 and 328 + 34 both come to 362. The outline's
    // spin does the same at 134.
    m_pFontSizeSpin = layout.Add(new CUpDownCtrl, IDC_FONT_SIZE_SPIN, 351, 228, 11, 14);
    m_pFontSizeSpin->SetBuddy(m_pFontSizeEdit);
    addLabel(TextId::PixelsLabel, 366, 228, 40, Qt::AlignLeft);
    auto *outlineLabel = addLabel(TextId::OutlineLabel, 7, 246, 90, Qt::AlignLeft);
    m_pOutlineEdit = layout.Add(new QLineEdit, IDC_OUTLINE, 100, 246, 34, 14);
    outlineLabel->setBuddy(m_pOutlineEdit);
    m_pOutlineSpin = layout.Add(new CUpDownCtrl, IDC_OUTLINE_SPIN, 123, 246, 11, 14);
    m_pOutlineSpin->SetBuddy(m_pOutlineEdit);
    addLabel(TextId::PixelsLabel, 138, 246, 40, Qt::AlignLeft);
    auto *speedLabel = addLabel(TextId::SpeedLabel, 256, 246, 70, Qt::AlignRight);
    m_pSpeedCombo = layout.Add(new QComboBox, IDC_SPEED, 328, 246, 50, 14);
    speedLabel->setBuddy(m_pSpeedCombo);
    // The item shows a factor but carries the whole percent as its data: 150 would read 1.5× and
    // be stored as 150. UpdateData finds and reads the speed by that data, so no fraction is ever
    // converted back.
    for (int percent = CSettings::SpeedMin; percent <= CSettings::SpeedMax;
         percent += CSettings::SpeedStep)
        m_pSpeedCombo->addItem(QStringLiteral("%1×").arg(percent / 100.0), percent);
    speedLabel->setToolTip(LoadText(TextId::SpeedTip));
    m_pSpeedCombo->setToolTip(LoadText(TextId::SpeedTip));
    // Where the platform has no global keys, the edits stay visible but disabled, with a tip that
    // says so. UpdateData still fills and reads them, so the stored keys are not lost on OK.
    const bool keysSupported = CGlobalKeys::IsSupported(QGuiApplication::platformName());
    const auto addKeyEdit = [&](TextId text, int id, int y) {
        auto *label = addLabel(text, 412, y, 60, Qt::AlignLeft);
        auto *edit = layout.Add(new QKeySequenceEdit, id, 474, y, 70, 14);
        edit->setClearButtonEnabled(true);
        label->setBuddy(edit);
        if (!keysSupported) {
            for (QWidget *control :
                { static_cast<QWidget *>(label), static_cast<QWidget *>(edit) }) {
                control->setEnabled(false);
                control->setToolTip(LoadText(TextId::GlobalKeysUnavailable));
            }
        }
        // One combination is a key; a second one pressed would make a chord X cannot grab.
        connect(edit, &QKeySequenceEdit::editingFinished, edit, [edit] {
            // Ctrl+K followed by Ctrl+P is cut down to Ctrl+K. An empty edit has a count of 0 and
            // stays empty, which means no key.
            if (edit->keySequence().count() > 1)
                edit->setKeySequence(QKeySequence(edit->keySequence()[0]));
        });
        return edit;
    };
    m_pPauseKeyEdit = addKeyEdit(TextId::PauseKeyLabel, IDC_PAUSE_KEY, 210);
    m_pHideKeyEdit = addKeyEdit(TextId::HideKeyLabel, IDC_HIDE_KEY, 228);
    m_pAutostartCheck = layout.Add(
        new QCheckBox(LoadText(TextId::AutostartCheck)), IDC_AUTOSTART, 412, 246, 132, 14);
    layout.FinishTabOrder();
    connect(m_pMuteEdit, &QPlainTextEdit::textChanged, this, &CSettingDlg::ShowMuteProblems);
    // The edit has not changed yet, so no signal has filled the help label; this call does.
    ShowMuteProblems();

    // Otherwise Enter would press this button, and not OK, while it has the focus.
    insertColor->setAutoDefault(false);
    cancel->setAutoDefault(false);
    connect(insertColor, &QPushButton::clicked, this, &CSettingDlg::OnInsertColor);
    connect(ok, &QPushButton::clicked, this, &CSettingDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CSettingDlg::reject);

    // A snapshot: the user edits these copies, OK writes them back, and Cancel drops them with the
    // dialog.
    const CSettings &settings = CSettings::GetInstance();
    m_nVertPos = settings.GetVertPos();
    m_strKeywordColors = settings.GetKeywordColorsText();
    m_strScreen = settings.GetScreen();
    m_bandFont = settings.GetBandFont();
    m_nSpeed = settings.GetSpeed();
    m_strMuteRules = settings.GetMuteRulesText();
    m_bandKeys = settings.GetBandKeys();
    // Autostart is asked of the system's own entry and is not among the values of CSettings.
    m_bAutostart = CAutostart::IsEnabled();
}

// A dialog gets this event each time it is shown. Without the flag, a second show would put the
// old values back over the user's edits and append the timelines to the list again.
void CSettingDlg::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (m_bInitialized)
        return;
    m_bInitialized = true;
    OnInitDialog();
}

void CSettingDlg::OnInitDialog()
{
    UpdateData(false);
    // The spins get the same bounds that ReadInteger checks on OK; the check is still needed, as
    // the edits also take typed text.
    m_spin->SetRange(CSettings::VertPosMin, CSettings::VertPosMax);
    m_pFontSizeSpin->SetRange(CBandFont::SizeMin, CBandFont::SizeMax);
    m_pOutlineSpin->SetRange(CBandFont::OutlineMin, CBandFont::OutlineMax);
    m_list->setFocus();
    // The list fetch blocks in a modal dialog of its own; let this one reach the screen first.
    QMetaObject::invokeMethod(this, &CSettingDlg::FillTimelines, Qt::QueuedConnection);
}

// Home and mentions are added whether or not the fetch worked, so there is always something to
// choose. The lists follow only after a successful fetch.
void CSettingDlg::FillTimelines()
{
    CListWaitDlg wait(this);
    // A cancelled worker is not read from: it may not have ended.
    const bool fetched = wait.exec() == QDialog::Accepted && wait.IsFetched();

    const CSettings &settings = CSettings::GetInstance();
    const CSettings::CTimelines timelines = settings.GetTimelines();
    AddItem(TypeHome, QString(), LoadText(TextId::HomeTimeline), timelines.m_bHome);
    AddItem(TypeMention, QString(), LoadText(TextId::MentionsTimeline), timelines.m_bMention);
    if (!fetched) {
        // The user could not see these lists, so could not have meant to drop them.
        m_hiddenListIds = timelines.m_listIds;
        return;
    }
    // A stored list that the service no longer returns gets no line here, so the next OK drops it
    // from the settings.
    for (const CListWaitDlg::CItem &item : wait.GetLists())
        AddItem(TypeList, item.m_strId, item.m_strName, settings.ContainsListId(item.m_strId));
}

// Appends to m_items and to the list together, which keeps their rows in step; add lines only
// through here. The list widget owns the new line and deletes it.
void CSettingDlg::AddItem(quint8 type, const QString &id, const QString &name, bool checked)
{
    m_items.append(CTLItem { type, id });
    auto *line = new QListWidgetItem(name, m_list);
    line->setFlags(line->flags() | Qt::ItemIsUserCheckable);
    // Set for unchecked lines too: an item shows no check box until it has a check state.
    line->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

// With save false it copies the members to the controls, with save true the controls to the
// members. It returns false only when a number is refused, and then no member has changed.
bool CSettingDlg::UpdateData(bool save)
{
    if (!save) {
        m_pVertPosEdit->setText(QString::number(m_nVertPos));
        m_edit->setPlainText(m_strKeywordColors);
        FillScreens();
        m_pFontCombo->setCurrentFont(QFont(m_bandFont.m_strFamily));
        // A stored font that is not installed makes the combo show another family. Remembering
        // what it shows lets OK tell that from a choice of the user: if the family is still the
        // same, the stored name is kept.
        m_strShownFamily = m_pFontCombo->currentFont().family();
        m_pFontSizeEdit->setText(QString::number(m_bandFont.m_nSize));
        m_pOutlineEdit->setText(QString::number(m_bandFont.m_nOutline));
        m_pSpeedCombo->setCurrentIndex(m_pSpeedCombo->findData(m_nSpeed));
        m_pMuteEdit->setPlainText(m_strMuteRules);
        ShowMuteProblems();
        // The portable form of a key does not depend on the system's language, so a stored key
        // reads the same after the language changes.
        m_pPauseKeyEdit->setKeySequence(
            QKeySequence(m_bandKeys.m_strPause, QKeySequence::PortableText));
        m_pHideKeyEdit->setKeySequence(
            QKeySequence(m_bandKeys.m_strHide, QKeySequence::PortableText));
        m_pAutostartCheck->setChecked(m_bAutostart);
        return true;
    }

    // All three numbers are read into locals before any member is set. The test stops at the first
    // bad one, so the user gets one message at a time.
    int vertPos = 0;
    int fontSize = 0;
    int outline = 0;
    if (!ReadInteger(m_pVertPosEdit, CSettings::VertPosMin, CSettings::VertPosMax, vertPos)
        || !ReadInteger(m_pFontSizeEdit, CBandFont::SizeMin, CBandFont::SizeMax, fontSize)
        || !ReadInteger(m_pOutlineEdit, CBandFont::OutlineMin, CBandFont::OutlineMax, outline))
        return false;
    m_nVertPos = vertPos;
    // The edit breaks its lines with LF alone; the rules and the file expect CR LF.
    m_strKeywordColors = m_edit->toPlainText().replace(u'\n', QStringLiteral("\r\n"));
    // The data is the screen's bare name; the shown text may be a translated phrase around it. The
    // primary screen's entry carries an empty name.
    m_strScreen = m_pScreenCombo->currentData().toString();
    if (const QString family = m_pFontCombo->currentFont().family(); family != m_strShownFamily)
        m_bandFont.m_strFamily = family;
    m_bandFont.m_nSize = fontSize;
    m_bandFont.m_nOutline = outline;
    m_nSpeed = m_pSpeedCombo->currentData().toInt();
    m_strMuteRules = m_pMuteEdit->toPlainText().replace(u'\n', QStringLiteral("\r\n"));
    m_bandKeys.m_strPause = m_pPauseKeyEdit->keySequence().toString(QKeySequence::PortableText);
    m_bandKeys.m_strHide = m_pHideKeyEdit->keySequence().toString(QKeySequence::PortableText);
    m_bAutostart = m_pAutostartCheck->isChecked();
    return true;
}

// Both bounds are allowed. For a range of 0 to 100, " 40 " gives 40, while an empty text, 40.5 or
// a number too large for an int asks for an integer, and 120 asks for one between the bounds.
// value is overwritten even on failure, so use it only when this returns true.
bool CSettingDlg::ReadInteger(QLineEdit *edit, int lower, int upper, int &value)
{
    bool ok = false;
    value = edit->text().trimmed().toInt(&ok);
    QString problem;
    if (!ok)
        problem = LoadText(TextId::EnterInteger);
    else if (value < lower || value > upper)
        problem = LoadText(TextId::EnterIntegerBetween).arg(lower).arg(upper);
    if (problem.isEmpty())
        return true;
    ShowMessageBox(this, problem);
    // After the message has closed, the bad number is selected, so typing replaces it.
    edit->setFocus();
    edit->selectAll();
    return false;
}

// Parses the whole text again at each change and shows one line for each problem. Once the last
// problem is gone, the general help comes back. Nothing is stored here, and a problem does not
// keep OK from saving the rules.
void CSettingDlg::ShowMuteProblems()
{
    QStringList lines;
    const CMuteRules rules = CMuteRules::Parse(m_pMuteEdit->toPlainText());
    for (const CMuteRules::CProblem &problem : rules.GetProblems())
        lines << LoadText(TextId::MuteRuleProblem)
                     .arg(QString::number(problem.m_nLine), problem.m_strReason);
    m_pMuteHelp->setText(lines.isEmpty() ? LoadText(TextId::MuteRulesHelp)
                                         : lines.join(u'\n'));
    // Back to the dialog's font, then as small as the new text needs.
    m_pMuteHelp->setFont(QFont());
    CDialogLayout::FitText(m_pMuteHelp);
}

// By now m_bAutostart holds the check box. It is compared with the entry as it is at this moment,
// not as it was when the dialog opened, and true also means that nothing had to change.
bool CSettingDlg::ApplyAutostart()
{
    // An entry the user wrote or edited stays as it is while the box is left checked.
    if (m_bAutostart == CAutostart::IsEnabled())
        return true;
    return m_bAutostart ? CAutostart::Enable(QCoreApplication::applicationFilePath())
                        : CAutostart::Disable();
}

// Fills the combo with the primary screen, the connected screens and, if needed, the stored one.
// With HDMI-1 stored but unplugged, findData gives -1 and an extra entry gets HDMI-1 as its data,
// so the last lookup selects it and OK stores the same name again.
void CSettingDlg::FillScreens()
{
    m_pScreenCombo->clear();
    m_pScreenCombo->addItem(LoadText(TextId::PrimaryScreen), QString());
    for (const QScreen *screen : QGuiApplication::screens())
        m_pScreenCombo->addItem(screen->name(), screen->name());
    // A screen unplugged for now stays the choice until the user makes another.
    if (!m_strScreen.isEmpty() && m_pScreenCombo->findData(m_strScreen) < 0)
        m_pScreenCombo->addItem(LoadText(TextId::ScreenMissing).arg(m_strScreen), m_strScreen);
    m_pScreenCombo->setCurrentIndex(m_pScreenCombo->findData(m_strScreen));
}

// Overrides the virtual slot, so Enter takes the same path as the OK button. OnOK has to end with
// QDialog::accept by its full name: a plain accept would come back here without end.
void CSettingDlg::accept()
{
    OnOK();
}

// Nothing is stored until the numbers and the choice of timelines have both passed, so an early
// return leaves the settings as they were.
void CSettingDlg::OnOK()
{
    if (!UpdateData(true))
        return;

    // Only visible lines count. After a failed fetch the user must still tick home or mentions,
    // even if hidden lists will be kept.
    bool anyChecked = false;
    for (int i = 0; i < m_list->count(); ++i)
        anyChecked = anyChecked || m_list->item(i)->checkState() != Qt::Unchecked;
    if (!anyChecked) {
        ShowMessageBox(this, LoadText(TextId::NoTimelineChosen));
        return;
    }

    CSettings::CTimelines timelines;
    // Cleared explicitly, so only a ticked home line turns it on.
    timelines.m_bHome = false;
    // Starts from the lists that could not be shown: if lists 7 and 9 were stored and the fetch
    // failed, ticking home alone saves home, 7 and 9. After a successful fetch the ticked lines
    // supply the lists.
    timelines.m_listIds = m_hiddenListIds;
    for (int i = 0; i < m_list->count() && i < m_items.size(); ++i) {
        if (m_list->item(i)->checkState() == Qt::Unchecked)
            continue;
        const CTLItem &item = m_items.at(i);
        if (item.m_nType == TypeHome)
            timelines.m_bHome = true;
        else if (item.m_nType == TypeMention)
            timelines.m_bMention = true;
        else if (item.m_nType == TypeList)
            timelines.m_listIds.append(item.m_strId);
    }
    CSettings &settings = CSettings::GetInstance();
    CSettings::SaveResult saved = CSettings::SaveResult::Saved;
    {
        // One set of values: the poller never sees half of them.
        std::lock_guard guard(settings);
        // The lock covers the setters alone. It is released before the message boxes below, which
        // wait for the user and would hold up the poller for as long.
        settings.SetTimelines(timelines);
        settings.SetVertPos(m_nVertPos);
        settings.SetKeywordColorsText(m_strKeywordColors);
        settings.SetScreen(m_strScreen);
        settings.SetBandFont(m_bandFont);
        settings.SetSpeed(m_nSpeed);
        settings.SetMuteRulesText(m_strMuteRules);
        settings.SetBandKeys(m_bandKeys);
    }
    // Announces the change to whoever follows these values.
    saved = settings.Serialize(true);
    // A file that cannot be written keeps what it held, token included; a token that cannot be
    // sealed is gone at the next start, which the user must know.
    if (saved == CSettings::SaveResult::TokenNotSealed)
        ShowMessageBox(this, LoadText(TextId::TokenNotStored));
    // Comes last, when the settings are already in force, so a failure is only reported and the
    // dialog closes all the same.
    if (!ApplyAutostart())
        ShowMessageBox(this, LoadText(TextId::AutostartNotWritten).arg(CAutostart::EntryPath()));
    QDialog::accept();
}

void CSettingDlg::OnInsertColor()
{
    const QTextCursor cursor = m_edit->textCursor();
    // With a selection over several lines, the line where it starts counts. Only its first 255
    // characters are searched, so an equals sign further on is not found.
    const QString line =
        m_edit->document()->findBlock(cursor.selectionStart()).text().left(MaxColorLineLength);

    // Black is where the picker starts when the line has no equals sign. For rain=#ff8800 the sign
    // is at 4, and the text from 5 on, #ff8800, goes to ParseColor.
    QRgb initial = qRgb(0, 0, 0);
    if (const qsizetype equals = line.indexOf(QLatin1Char('=')); equals >= 0)
        ParseColor(line.mid(equals + 1), initial);

    QColorDialog picker(QColor::fromRgb(initial), this);
    picker.setOption(QColorDialog::DontUseNativeDialog);
    if (picker.exec() != QDialog::Accepted)
        return;
    // insertText replaces a selection, so a selected old colour gives way to the new one;
    // otherwise the colour goes in at the cursor. textCursor returns a copy, so it has to be set
    // back to move the visible cursor behind the inserted text.
    QTextCursor insertion = m_edit->textCursor();
    insertion.insertText(FormatColor(picker.selectedColor().rgb()));
    m_edit->setTextCursor(insertion);
}
