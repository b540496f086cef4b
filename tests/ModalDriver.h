// SPDX-License-Identifier: MIT
#pragma once

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

#include <memory>

#include <functional>

// Acts on a modal dialog of type TDialog as soon as it is the active modal window and ready says
// it has filled itself, from a timer,
// while the code under test is blocked in its exec. If none shows up within the time-out, any
// other modal window still open is rejected so the test cannot hang; the caller's checks fail.
template <class TDialog>
void WhenModalShows(std::function<void(TDialog *)> action,
                    std::function<bool(TDialog *)> ready = {}, int timeoutMs = 30000)
{
    auto *timer = new QTimer;
    auto elapsed = std::make_shared<QElapsedTimer>();
    elapsed->start();
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, elapsed, action, ready, timeoutMs] {
        QWidget *modal = QApplication::activeModalWidget();
        auto *dialog = qobject_cast<TDialog *>(modal);
        const bool found =
            dialog != nullptr && dialog->isVisible() && (!ready || ready(dialog));
        if (!found && elapsed->elapsed() < timeoutMs)
            return;
        timer->stop();
        timer->deleteLater();
        if (found)
            action(dialog);
        else if (auto *other = qobject_cast<QDialog *>(modal))
            other->reject();
    });
    timer->start();
}
