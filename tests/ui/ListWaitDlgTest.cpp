// SPDX-License-Identifier: MIT
#include "twitter/AppConfigStore.h"
#include "ui/ListWaitDlg.h"
#include "ui/resource.h"
#include "DialogTest.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPushButton>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <thread>

using namespace DialogTest;

namespace {

// Holds the worker until released or stopped; released, it adds one list and ends as the test
// asks.
class CScriptedListWaitDlg : public CListWaitDlg
{
public:
    enum class Ending { Return, Throw, ThrowNonStandard, NotifyTwice };

    explicit CScriptedListWaitDlg(Ending ending) : m_ending(ending) { }
    ~CScriptedListWaitDlg() override { Stop(); }

    std::atomic<bool> m_bRelease { false };
    std::atomic<bool> m_bEntered { false };
    std::atomic<bool> m_bLeftOnStop { false };

protected:
    void FetchLists() override
    {
        m_bEntered = true;
        while (!m_bRelease && !IsStopRequested())
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (IsStopRequested()) {
            m_bLeftOnStop = true;
            return;
        }
        m_lists.append(CItem { QStringLiteral("友達"), QStringLiteral("1") });
        m_bFetched = true;
        switch (m_ending) {
        case Ending::Return:
            return;
        case Ending::Throw:
            throw std::runtime_error("broken answer");
        case Ending::ThrowNonStandard:
            throw 42;
        case Ending::NotifyTwice:
            QCoreApplication::postEvent(this,
                                        new QEvent(static_cast<QEvent::Type>(WM_WORKER_NOTIFY)));
            return;
        }
    }

private:
    Ending m_ending;
};

} // namespace

TEST(ListWaitDlgTest, ClosesOnceHoweverTheWorkerEnds)
{
    using Ending = CScriptedListWaitDlg::Ending;
    for (const Ending ending :
         { Ending::Return, Ending::Throw, Ending::ThrowNonStandard, Ending::NotifyTwice }) {
        SCOPED_TRACE(static_cast<int>(ending));
        CScriptedListWaitDlg dlg(ending);
        int finished = 0;
        QObject::connect(&dlg, &QDialog::finished, [&finished] { ++finished; });

        dlg.show();
        ASSERT_TRUE(WaitUntil([&] { return dlg.m_bEntered.load(); }));
        // Enter does not end the dialog, even on its Cancel button.
        PressKey(&dlg, Qt::Key_Return);
        Control<QPushButton>(&dlg, IDCANCEL)->setFocus();
        PressKey(Control<QPushButton>(&dlg, IDCANCEL), Qt::Key_Return);
        EXPECT_TRUE(dlg.isVisible());

        dlg.m_bRelease = true;
        ASSERT_TRUE(WaitUntil([&] { return !dlg.isVisible(); }));
        // Let any further completion message arrive.
        WaitWhileNothingHappens(100);
        EXPECT_EQ(finished, 1);
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        ASSERT_EQ(dlg.m_lists.size(), 1);
        EXPECT_EQ(dlg.m_lists.at(0).m_strName, QStringLiteral("友達"));
    }
}

TEST(ListWaitDlgTest, CancelStopsTheWorkerAndEndsTheDialog)
{
    const struct
    {
        const char *name;
        std::function<void(QDialog *)> cancel;
    } cases[] = {
        { "Escape", [](QDialog *dlg) { PressKey(dlg, Qt::Key_Escape); } },
        { "Cancel button",
          [](QDialog *dlg) { Control<QPushButton>(dlg, IDCANCEL)->click(); } },
        { "close request", [](QDialog *dlg) { dlg->close(); } },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CScriptedListWaitDlg dlg(CScriptedListWaitDlg::Ending::Return);
        int finished = 0;
        QObject::connect(&dlg, &QDialog::finished, [&finished] { ++finished; });
        dlg.show();
        ASSERT_TRUE(WaitUntil([&] { return dlg.m_bEntered.load(); }));

        c.cancel(&dlg);
        EXPECT_FALSE(dlg.isVisible());
        // The worker saw the stop flag before the dialog ended.
        EXPECT_TRUE(dlg.m_bLeftOnStop);
        WaitWhileNothingHappens(100);
        EXPECT_EQ(finished, 1);
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
        EXPECT_FALSE(dlg.m_bFetched);
        EXPECT_TRUE(dlg.m_lists.isEmpty());
    }
}

TEST(ListWaitDlgTest, FailedFetchEndsTheModalRunWithNoLists)
{
    // Nothing listens on port 1, so the request fails at once.
    qputenv("CORVANE_API_BASE", "http://127.0.0.1:1");
    qputenv("CORVANE_CONSUMER_KEY", "key");
    qputenv("CORVANE_CONSUMER_SECRET", "secret");
    CAppConfigStore::GetInstance().Reload();
    CListWaitDlg dlg;
    EXPECT_EQ(dlg.exec(), QDialog::Accepted);
    EXPECT_FALSE(dlg.m_bFetched);
    EXPECT_TRUE(dlg.m_lists.isEmpty());
}
