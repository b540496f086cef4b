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

// Asks for a PIN in a modal dialog, or waits there for the browser's redirect to answer instead.
// Ask sets the address and, given a redirect, calls WaitFor before exec; the first show then
// copies the members into the fields. While a redirect is awaited typing is off, until OnTypeCode
// closes it and switches to the other address. A typed PIN leaves through accept, which trims and
// checks it, while the redirect's answer skips those checks and leaves the PIN empty.
CPinDlg::CPinDlg(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(LoadText(TextId::PinTitle));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    CDialogLayout layout(this, 8, 331, 134);
    layout.Add(new QGroupBox(LoadText(TextId::PinGroup)), IDC_STATIC, 7, 7, 317, 100);
    m_pIntro = layout.Add(
        new QLabel(LoadText(TextId::PinInstructions)), IDC_STATIC, 17, 21, 300, 24);
    m_pIntro->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_pIntro->setWordWrap(true);
    m_pPinEdit = layout.Add(new QLineEdit, IDC_PIN, 17, 46, 81, 14);
    m_pPasteButton = layout.Add(
        new QPushButton(LoadText(TextId::PasteButton)), IDC_PASTE, 101, 46, 50, 14);
    // Beside the PIN it leads to; shown only while the code may come back by itself.
    m_pTypeCodeButton = layout.Add(
        new QPushButton(LoadText(TextId::TypeCodeButton)), IDC_TYPE_CODE, 155, 46, 80, 14);
    m_pTypeCodeButton->hide();
    layout.Add(new QLabel(LoadText(TextId::BrowserFallback)),
               IDC_STATIC, 17, 75, 226, 8);
    m_pUrlEdit = layout.Add(new QLineEdit, IDC_AUTHORIZE_URL, 17, 84, 246, 14);
    m_pUrlEdit->setReadOnly(true);
    auto *copy = layout.Add(new QPushButton(LoadText(TextId::CopyButton)), IDC_COPY, 266, 84, 50, 14);
    m_pOkButton = layout.Add(new QPushButton(LoadText(TextId::OkButton)), IDOK, 220, 112, 50, 14);
    m_pOkButton->setDefault(true);
    auto *cancel =
        layout.Add(new QPushButton(LoadText(TextId::CancelButton)), IDCANCEL, 274, 112, 50, 14);
    layout.FinishTabOrder();

    // A dialog's push buttons are auto-default unless told otherwise, and the focused one would
    // take Enter away from OK.
    for (QPushButton *button : { m_pPasteButton, m_pTypeCodeButton, copy, cancel })
        button->setAutoDefault(false);
    connect(m_pPasteButton, &QPushButton::clicked, this, &CPinDlg::OnPaste);
    connect(m_pTypeCodeButton, &QPushButton::clicked, this, &CPinDlg::OnTypeCode);
    connect(copy, &QPushButton::clicked, this, &CPinDlg::OnCopy);
    connect(m_pOkButton, &QPushButton::clicked, this, &CPinDlg::accept);
    connect(cancel, &QPushButton::clicked, this, &CPinDlg::reject);
}

bool CPinDlg::Ask(QWidget *parent, const CAuthorization::CPinQuestion &question, QString &pin)
{
    CPinDlg dlg(parent);
    dlg.m_strUrl = question.m_strUrl;
    if (question.m_pRedirect != nullptr)
        dlg.WaitFor(question.m_pRedirect, question.m_strTypedCodeUrl);
    if (dlg.exec() != QDialog::Accepted)
        return false;
    // Empty only when the redirect answered, since accept refuses an empty typed PIN. On cancel
    // the caller's pin stays as it was.
    pin = dlg.m_strPin;
    return true;
}

void CPinDlg::WaitFor(CLoopbackRedirect *redirect, const QString &typedCodeUrl)
{
    m_pRedirect = redirect;
    m_strTypedCodeUrl = typedCodeUrl;
    // The code needs no checks of what was typed.
    connect(redirect, &CLoopbackRedirect::Answered, this, [this] {
        // Calling the base class directly matters: CPinDlg::accept would reject the empty PIN with
        // a message and keep the dialog open.
        m_strPin.clear();
        QDialog::accept();
    });
    ShowTyping(false);
}

void CPinDlg::ShowTyping(bool typing)
{
    m_pIntro->setText(
        LoadText(typing ? TextId::PinInstructions : TextId::PinRedirectInstructions));
    m_pPinEdit->setEnabled(typing);
    m_pPasteButton->setEnabled(typing);
    // With the default button disabled, Enter cannot submit either.
    m_pOkButton->setEnabled(typing);
    m_pTypeCodeButton->setVisible(!typing);
}

// Reached only through the button that WaitFor makes visible, so m_pRedirect is set here.
void CPinDlg::OnTypeCode()
{
    // The browser runs where the loopback cannot be reached: nothing is listened for any more.
    m_pRedirect->Close();
    m_strUrl = m_strTypedCodeUrl;
    m_pUrlEdit->setText(m_strUrl);
    m_pUrlEdit->setCursorPosition(0);
    ShowTyping(true);
    // After ShowTyping, because a disabled field cannot take the focus.
    m_pPinEdit->setFocus();
    CAuthorization::OpenAuthorizationPage(m_strUrl);
}

void CPinDlg::showEvent(QShowEvent *event)
{
    // A dialog can be shown more than once, and a second fill would overwrite what was typed with
    // the old m_strPin.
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
        // Shows the start of an address too long for the field.
        m_pUrlEdit->setCursorPosition(0);
    }
}

void CPinDlg::OnPaste()
{
    m_pPinEdit->paste();
}

void CPinDlg::OnCopy()
{
    // Copying takes only the selected text, so the whole address is selected first.
    m_pUrlEdit->selectAll();
    m_pUrlEdit->copy();
}

void CPinDlg::accept()
{
    UpdateData(true);
    // Trims both ends: for "  42 " start stops at 2 and end at 4, so mid(2, 2) gives "42". With
    // nothing but spaces start reaches the size, end stays there and the result is empty.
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
        // The base accept is not reached, so the dialog stays open for another try.
        return;
    }
    QDialog::accept();
}
