// SPDX-License-Identifier: MIT
#include "ui/PinDlg.h"

#include "platform/Texts.h"
#include "ui/DialogLayout.h"
#include "ui/MessageBox.h"
#include "ui/resource.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

CPinDlg::CPinDlg(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(LoadText(TextId::PinTitle));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    CDialogLayout layout(this, 8, 331, 134);
    layout.Add(new QGroupBox(LoadText(TextId::PinGroup)), IDC_STATIC, 7, 7, 317, 100);
    auto *intro = layout.Add(
        new QLabel(LoadText(TextId::PinInstructions)),
        IDC_STATIC, 17, 21, 265, 23);
    intro->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_pPinEdit = layout.Add(new QLineEdit, IDC_PIN, 17, 46, 81, 14);
    auto *paste = layout.Add(new QPushButton(LoadText(TextId::PasteButton)), IDC_PASTE, 101, 46, 50, 14);
    layout.Add(new QLabel(LoadText(TextId::BrowserFallback)),
               IDC_STATIC, 17, 75, 226, 8);
    m_pUrlEdit = layout.Add(new QLineEdit, IDC_AUTHORIZE_URL, 17, 84, 246, 14);
    m_pUrlEdit->setReadOnly(true);
    auto *copy = layout.Add(new QPushButton(LoadText(TextId::CopyButton)), IDC_COPY, 266, 84, 50, 14);
    auto *ok = layout.Add(new QPushButton(LoadText(TextId::OkButton)), IDOK, 220, 112, 50, 14);
    ok->setDefault(true);
    auto *cancel =
        layout.Add(new QPushButton(LoadText(TextId::CancelButton)), IDCANCEL, 274, 112, 50, 14);
    layout.FinishTabOrder();

    for (QPushButton *button : { paste, copy, cancel })
        button->setAutoDefault(false);
    connect(paste, &QPushButton::clicked, this, &CPinDlg::OnPaste);
    connect(copy, &QPushButton::clicked, this, &CPinDlg::OnCopy);
    connect(ok, &QPushButton::clicked, this, &CPinDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CPinDlg::reject);
}

bool CPinDlg::Ask(QWidget *parent, const QString &url, QString &pin)
{
    CPinDlg dlg(parent);
    dlg.m_strUrl = url;
    if (dlg.exec() != QDialog::Accepted)
        return false;
    pin = dlg.m_strPin;
    return true;
}

void CPinDlg::showEvent(QShowEvent *event)
{
    if (!m_bInitialized) {
        m_bInitialized = true;
        UpdateData(false);
        m_pPinEdit->setFocus();
    }
    QDialog::showEvent(event);
}

void CPinDlg::UpdateData(bool save)
{
    if (save) {
        m_strPin = m_pPinEdit->text();
        m_strUrl = m_pUrlEdit->text();
    } else {
        m_pPinEdit->setText(m_strPin);
        m_pUrlEdit->setText(m_strUrl);
        m_pUrlEdit->setCursorPosition(0);
    }
}

void CPinDlg::OnPaste()
{
    m_pPinEdit->paste();
}

void CPinDlg::OnCopy()
{
    m_pUrlEdit->selectAll();
    m_pUrlEdit->copy();
}

void CPinDlg::accept()
{
    UpdateData(true);
    qsizetype start = 0;
    while (start < m_strPin.size() && m_strPin.at(start).isSpace())
        ++start;
    qsizetype end = m_strPin.size();
    while (end > start && m_strPin.at(end - 1).isSpace())
        --end;
    m_strPin = m_strPin.mid(start, end - start);
    UpdateData(false);

    if (m_strPin.isEmpty()) {
        ShowMessageBox(this, LoadText(TextId::PinMissing));
        m_pPinEdit->setFocus();
        return;
    }
    QDialog::accept();
}
