// SPDX-License-Identifier: MIT
#include "ui/AuthorizationWaitDlg.h"

#include <QApplication>
#include <QEvent>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

// Tells whether a wait dialog has reached the screen.
class CShowWatcher : public QObject
{
public:
    // Written by the filter in the GUI thread while the step reads it in its own, hence atomic.
    std::atomic<bool> m_bShown { false };

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<CAuthorizationWaitDlg *>(object))
            m_bShown = true;
        // False lets the event go on to its receiver.
        return false;
    }
};

} // namespace

TEST(AuthorizationWaitDlgTest, OnlyASlowStepShowsTheDialog)
{
    for (const bool slow : { false, true }) {
        SCOPED_TRACE(slow ? "slow" : "quick");
        CShowWatcher watcher;
        // Filters the whole application, because RunStep makes the dialog itself and gives no
        // pointer to it.
        qApp->installEventFilter(&watcher);
        std::atomic<bool> ran { false };
        // The slow step gives up after 1000 sleeps of 10 ms, about ten seconds, so a dialog that
        // fails to appear ends in a failed check and not in a hang.
        const bool ended = CAuthorizationWaitDlg::RunStep(nullptr, [&](const std::atomic<bool> &stop) {
            // A slow step lasts until its dialog is on the screen.
            for (int i = 0; slow && !watcher.m_bShown && !stop && i < 1000; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            ran = true;
        });
        qApp->removeEventFilter(&watcher);

        EXPECT_TRUE(ended);
        EXPECT_TRUE(ran);
        EXPECT_EQ(watcher.m_bShown, slow);
    }
}
