// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <functional>

class QWidget;

// The program's message boxes: the text, one OK button, titled with the application name;
// returns when dismissed. Every message of the program goes through here.
void ShowMessageBox(QWidget *parent, const QString &text);

// Replaces how messages are shown (tests record them instead of blocking); an empty function
// restores the message box. Returns the previous hook.
using MessageBoxHook = std::function<void(QWidget *parent, const QString &text)>;
MessageBoxHook SetMessageBoxHook(MessageBoxHook hook);
