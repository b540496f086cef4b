// SPDX-License-Identifier: MIT
#pragma once

#include "display/BandFont.h"
#include "settings/Settings.h"

#include <QDialog>
#include <QList>
#include <QRgb>
#include <QString>
#include <QStringList>

class CUpDownCtrl;
class QCheckBox;
class QComboBox;
class QFontComboBox;
class QKeySequenceEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;

// The user's choice of timelines, the band's position, font and speed, the keyword colour rules
// and the mute rules. The
// account's lists are fetched every time it opens; OK validates, applies and saves.
class CSettingDlg : public QDialog
{
    Q_OBJECT

public:
    // One line of the timeline list.
    struct CTLItem
    {
        quint8 m_nType = 0; // 1 home, 2 mentions, 3 one of the account's lists
        QString m_strId;    // the list's id for type 3
    };

    static constexpr quint8 TypeHome = 1;
    static constexpr quint8 TypeMention = 2;
    static constexpr quint8 TypeList = 3;

    explicit CSettingDlg(QWidget *parent = nullptr);

    void AddItem(quint8 type, const QString &id, const QString &name, bool checked);

    void accept() override;

    QList<CTLItem> m_items;
    QListWidget *m_list = nullptr;
    int m_nVertPos = 0;
    QString m_strKeywordColors;
    // The band's screen by name, empty for the primary one.
    QString m_strScreen;
    CUpDownCtrl *m_spin = nullptr;
    QPlainTextEdit *m_edit = nullptr;
    CBandFont m_bandFont;
    // In percent of the band's own speed.
    int m_nSpeed = 100;
    QString m_strMuteRules;
    CSettings::CBandKeys m_bandKeys;
    // Whether the desktop starts the program: the autostart entry is there.
    bool m_bAutostart = false;
    // The saved list ids while the account's lists could not be fetched; they stay chosen.
    QStringList m_hiddenListIds;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void OnInitDialog();
    void FillTimelines();
    bool UpdateData(bool save);
    void OnOK();
    void OnInsertColor();

    void FillScreens();
    // The integer in edit if it lies in [lower, upper]; otherwise says so and gives nothing.
    bool ReadInteger(QLineEdit *edit, int lower, int upper, int &value);
    // The rules' help, or the lines that make no rule and why.
    void ShowMuteProblems();
    // Writes or removes the autostart entry as the box says; false when that failed.
    bool ApplyAutostart();

    QLineEdit *m_pVertPosEdit = nullptr;
    QComboBox *m_pScreenCombo = nullptr;
    QFontComboBox *m_pFontCombo = nullptr;
    // The family the combo showed for the saved one: unless the user picks another, the saved
    // name stays (a substituted family shows under its substitute's name).
    QString m_strShownFamily;
    QLineEdit *m_pFontSizeEdit = nullptr;
    CUpDownCtrl *m_pFontSizeSpin = nullptr;
    QLineEdit *m_pOutlineEdit = nullptr;
    CUpDownCtrl *m_pOutlineSpin = nullptr;
    QComboBox *m_pSpeedCombo = nullptr;
    QPlainTextEdit *m_pMuteEdit = nullptr;
    QLabel *m_pMuteHelp = nullptr;
    QKeySequenceEdit *m_pPauseKeyEdit = nullptr;
    QKeySequenceEdit *m_pHideKeyEdit = nullptr;
    QCheckBox *m_pAutostartCheck = nullptr;
    bool m_bInitialized = false;
};

// "#rrggbb" with lower-case digits.
QString FormatColor(QRgb color);
