// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

// Two arrow buttons attached to the right edge of an edit, stepping the integer in it within a
// range. The edit keeps whatever text is typed; the arrows and the arrow keys write integers.
class CUpDownCtrl : public QWidget
{
    Q_OBJECT

public:
    explicit CUpDownCtrl(QWidget *parent = nullptr);

    // Narrows buddy by this control's width and sits in the freed space.
    void SetBuddy(QLineEdit *buddy);
    void SetRange(int lower, int upper);
    void SetPos(int pos);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void Step(int delta);

    QLineEdit *m_pBuddy = nullptr;
    QToolButton *m_pUp = nullptr;
    QToolButton *m_pDown = nullptr;
    int m_nLower = 0;
    int m_nUpper = 100;
    int m_nPos = 0;
};
