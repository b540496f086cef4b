#pragma once

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

#include <chrono>
#include <functional>
#include <thread>

// Acts on a modal dialog of type TDialog as soon as it is the active modal window, from a timer,
// while the code under test is blocked in its exec. A dialog that never shows up within the
// time-out leaves the failure to the caller's checks; any other modal window then still open is
// rejected so the test cannot hang.
template <class TDialog>
void WhenModalShows(std::function<void(TDialog *)> action, int timeoutMs = 20000)
{
    auto *timer = new QTimer;
    auto *elapsed = new QElapsedTimer;
    elapsed->start();
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, elapsed, action, timeoutMs] {
        QWidget *modal = QApplication::activeModalWidget();
        auto *dialog = qobject_cast<TDialog *>(modal);
        const bool found = dialog != nullptr && dialog->isVisible();
        if (!found && elapsed->elapsed() < timeoutMs)
            return;
        timer->stop();
        timer->deleteLater();
        delete elapsed;
        if (found)
            action(dialog);
        else if (auto *other = qobject_cast<QDialog *>(modal))
            other->reject();
    });
    timer->start();
}

// Spins the event loop until done() holds or the time-out passes; returns done().
inline bool WaitUntil(const std::function<bool()> &done, int timeoutMs = 10000)
{
    QElapsedTimer elapsed;
    elapsed.start();
    while (!done()) {
        if (elapsed.elapsed() > timeoutMs)
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}
