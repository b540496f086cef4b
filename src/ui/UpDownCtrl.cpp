// SPDX-License-Identifier: MIT
#include "ui/UpDownCtrl.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QResizeEvent>
#include <QToolButton>

#include <algorithm>

// Steps an integer held in a line edit. Button clicks and the Up and Down keys, caught by an event
// filter on the edit, both end in Step, which takes the edit's current number and lets SetPos
// clamp it and write it back. SetBuddy reads both widgets' geometry, so size them before calling
// it.
CUpDownCtrl::CUpDownCtrl(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    m_pUp = new QToolButton(this);
    m_pUp->setArrowType(Qt::UpArrow);
    m_pDown = new QToolButton(this);
    m_pDown->setArrowType(Qt::DownArrow);
    for (QToolButton *button : { m_pUp, m_pDown }) {
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoRepeat(true);
    }
    connect(m_pUp, &QToolButton::clicked, this, [this] { Step(1); });
    connect(m_pDown, &QToolButton::clicked, this, [this] { Step(-1); });
}

void CUpDownCtrl::SetBuddy(QLineEdit *buddy)
{
    m_pBuddy = buddy;
    QRect edit = buddy->geometry();
    const int width = this->width();
    // An edit at x 10, 40 wide, with a control 12 wide shrinks to 28 and ends at 37; the control
    // starts at 38.
    edit.setWidth(edit.width() - width);
    buddy->setGeometry(edit);
    setGeometry(edit.right() + 1, edit.top(), width, edit.height());
    buddy->installEventFilter(this);
}

void CUpDownCtrl::SetRange(int lower, int upper)
{
    m_nLower = lower;
    m_nUpper = upper;
    // std::clamp needs its bounds in order, so reversed limits are sorted here. The edit's text
    // stays as it is.
    m_nPos = std::clamp(m_nPos, std::min(lower, upper), std::max(lower, upper));
}

void CUpDownCtrl::SetPos(int pos)
{
    m_nPos = std::clamp(pos, std::min(m_nLower, m_nUpper), std::max(m_nLower, m_nUpper));
    if (m_pBuddy != nullptr)
        m_pBuddy->setText(QString::number(m_nPos));
}

void CUpDownCtrl::Step(int delta)
{
    // Start from the edit's number when it holds one, else from the last position.
    if (m_pBuddy != nullptr) {
        bool ok = false;
        const int typed = m_pBuddy->text().trimmed().toInt(&ok);
        if (ok)
            m_nPos = typed;
    }
    // With a range of 0 to 100, a typed 250 stepped up becomes 251, then 100.
    SetPos(m_nPos + delta);
    if (m_pBuddy != nullptr)
        m_pBuddy->selectAll();
}

bool CUpDownCtrl::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_pBuddy && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Up || key == Qt::Key_Down) {
            Step(key == Qt::Key_Up ? 1 : -1);
            // Consumes the key so the edit doesn't handle it too.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CUpDownCtrl::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int upper = height() / 2;
    m_pUp->setGeometry(0, 0, width(), upper);
    // The lower button takes the odd pixel: height 15 gives 7 and 8.
    m_pDown->setGeometry(0, upper, width(), height() - upper);
}
