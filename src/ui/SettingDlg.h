// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>
#include <QList>
#include <QRgb>
#include <QString>
#include <QStringList>

class CUpDownCtrl;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;

// The user's choice of timelines, the band's position and the keyword colour rules. The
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

    QLineEdit *m_pVertPosEdit = nullptr;
    QComboBox *m_pScreenCombo = nullptr;
    bool m_bInitialized = false;
};

// "#rrggbb" with lower-case digits.
QString FormatColor(QRgb color);
