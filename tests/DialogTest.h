// SPDX-License-Identifier: MIT
#pragma once

#include "ui/DialogLayout.h"
#include "ui/MessageBox.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QStringList>
#include <QWidget>

#include <functional>

// Helpers for driving dialogs through their controls on the offscreen platform.
namespace DialogTest {

template <class TControl>
TControl *Control(QWidget *dialog, int id)
{
    return dialog->findChild<TControl *>(CDialogLayout::ObjectName(id));
}

// Runs the event loop until done() holds or timeoutMs passed; returns done().
inline bool WaitUntil(const std::function<bool()> &done, int timeoutMs = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Runs the event loop for ms, for a check that something did not happen meanwhile.
inline void WaitWhileNothingHappens(int ms)
{
    WaitUntil([] { return false; }, ms);
}

// QTest::keyClicks aborts on non-ASCII text in this Qt; one key event carrying the text works.
inline void TypeText(QWidget *control, const QString &text)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
    QCoreApplication::sendEvent(control, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, text);
    QCoreApplication::sendEvent(control, &release);
}

inline void PressKey(QWidget *control, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(control, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QCoreApplication::sendEvent(control, &release);
}

// Records the program's messages instead of showing them, for its own lifetime.
class MessageRecorder
{
public:
    MessageRecorder()
    {
        m_previous = SetMessageBoxHook(
            [this](QWidget *, const QString &text) { m_messages.append(text); });
    }
    ~MessageRecorder() { SetMessageBoxHook(m_previous); }
    MessageRecorder(const MessageRecorder &) = delete;
    MessageRecorder &operator=(const MessageRecorder &) = delete;

    QStringList m_messages;

private:
    MessageBoxHook m_previous;
};

} // namespace DialogTest
