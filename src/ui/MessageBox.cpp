// SPDX-License-Identifier: MIT
#include "ui/MessageBox.h"

#include <QCoreApplication>
#include <QMessageBox>

#include <utility>

namespace {

// Only touched on the user-interface thread.
MessageBoxHook &Hook()
{
    // Built on the first call, so it exists even for a caller that runs before main.
    static MessageBoxHook hook;
    return hook;
}

} // namespace

void ShowMessageBox(QWidget *parent, const QString &text)
{
    // An empty function tests false and leads to the real box.
    if (Hook()) {
        Hook()(parent, text);
        return;
    }
    QMessageBox box(QMessageBox::NoIcon, QCoreApplication::applicationName(), text,
                    QMessageBox::Ok, parent);
    box.exec();
}

MessageBoxHook SetMessageBoxHook(MessageBoxHook hook)
{
    // A caller can later pass the returned hook back to undo its own.
    return std::exchange(Hook(), std::move(hook));
}
