// SPDX-License-Identifier: MIT
#include "DialogTest.h"
#include "settings/AppConfigStore.h"
#include "ui/ListWaitDlg.h"
#include "ui/resource.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPushButton>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>

using namespace DialogTest;

namespace {

// What a test and its fetch share. The fetch holds the worker until released or stopped;
// released, it gives one list and ends as the test asks.
struct CScript
{
    // NotifyTwice behaves like Return inside the fetch; what differs is the message the test posts
    // afterwards. The two throwing endings are kept apart because a handler for std::exception
    // catches just the first.
    enum class Ending { Return, Throw, ThrowNonStandard, NotifyTwice };

    Ending ending = Ending::Return;
    // These flags are set in one thread while the other one polls them, hence atomic.
    std::atomic<bool> release { false };
    std::atomic<bool> entered { false };
    std::atomic<bool> leftOnStop { false };

    std::optional<CListWaitDlg::CItems> Fetch(const std::atomic<bool> &stop)
    {
        // Lets a test wait until the worker is really inside the fetch before it presses keys or
        // cancels.
        entered = true;
        while (!release && !stop)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Stop is looked at first, so a fetch that was both released and stopped gives no lists.
        if (stop) {
            leftOnStop = true;
            return std::nullopt;
        }
        const CListWaitDlg::CItems lists { { QStringLiteral("友達"), QStringLiteral("1") } };
        switch (ending) {
        case Ending::Return:
            return lists;
        case Ending::Throw:
            throw std::runtime_error("broken answer");
        case Ending::ThrowNonStandard:
            // An int is not a std::exception, so only a catch-all handler can stop it from ending
            // the program.
            throw 42;
        case Ending::NotifyTwice:
            // The test posts the second message once the first has ended the dialog.
            return lists;
        }
        return std::nullopt;
    }
};

class CScriptedListWaitDlg : public CListWaitDlg
{
public:
    using Ending = CScript::Ending;

    // The base class is initialised before the member, so the lambda has taken its copy of the
    // pointer by the time std::move empties the parameter. That copy also keeps the script alive
    // for a worker that outlasts the dialog.
    explicit CScriptedListWaitDlg(Ending ending,
                                  std::shared_ptr<CScript> script = std::make_shared<CScript>())
        : CListWaitDlg(nullptr,
                       [script](const std::atomic<bool> &stop) { return script->Fetch(stop); }),
          m_pScript(std::move(script))
    {
        m_pScript->ending = ending;
    }

    const std::shared_ptr<CScript> m_pScript;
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
        // Counts the endings, since a dialog that ended twice would look no different from its
        // result alone.
        QObject::connect(&dlg, &QDialog::finished, [&finished] { ++finished; });

        dlg.show();
        ASSERT_TRUE(WaitUntil([&] { return dlg.m_pScript->entered.load(); }));
        // Enter does not end the dialog, even on its Cancel button.
        PressKey(&dlg, Qt::Key_Return);
        // A focused push button in a dialog is normally clicked by Enter, so this is where a stray
        // Enter would cancel the wait.
        Control<QPushButton>(&dlg, IDCANCEL)->setFocus();
        PressKey(Control<QPushButton>(&dlg, IDCANCEL), Qt::Key_Return);
        EXPECT_TRUE(dlg.isVisible());

        dlg.m_pScript->release = true;
        ASSERT_TRUE(WaitUntil([&] { return !dlg.isVisible(); }));
        if (ending == Ending::NotifyTwice) {
            // The dialog is hidden but still exists, so the event reaches it. postEvent takes
            // ownership, which is why the event is made with new.
            QCoreApplication::postEvent(&dlg,
                                        new QEvent(static_cast<QEvent::Type>(WM_WORKER_NOTIFY)));
        }
        // Let any further completion message arrive.
        WaitWhileNothingHappens(100);
        EXPECT_EQ(finished, 1);
        // Accepted says only that the worker ended by itself, even when it threw; IsFetched tells
        // whether there are lists.
        EXPECT_EQ(dlg.result(), QDialog::Accepted);
        // A fetch that throws gives no lists.
        const bool gave = ending == Ending::Return || ending == Ending::NotifyTwice;
        EXPECT_EQ(dlg.IsFetched(), gave);
        // An ASSERT, so that an empty list is not indexed below.
        ASSERT_EQ(dlg.GetLists().size(), gave ? 1 : 0);
        if (gave) {
            EXPECT_EQ(dlg.GetLists().at(0).m_strName, QStringLiteral("友達"));
        }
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
        ASSERT_TRUE(WaitUntil([&] { return dlg.m_pScript->entered.load(); }));

        c.cancel(&dlg);
        // Checked without any waiting: the dialog has to be gone when the cancelling call returns.
        EXPECT_FALSE(dlg.isVisible());
        // The worker saw the stop flag before the dialog ended.
        EXPECT_TRUE(dlg.m_pScript->leftOnStop);
        // Leaves time for a late completion message, which must neither end the dialog again nor
        // turn Rejected into Accepted.
        WaitWhileNothingHappens(100);
        EXPECT_EQ(finished, 1);
        EXPECT_EQ(dlg.result(), QDialog::Rejected);
        EXPECT_FALSE(dlg.IsFetched());
        EXPECT_TRUE(dlg.GetLists().isEmpty());
    }
}

TEST(ListWaitDlgTest, FailedFetchEndsTheModalRunWithNoLists)
{
    // Nothing listens on port 1, so the request fails at once.
    qputenv("CORVANE_API_BASE", "http://127.0.0.1:1");
    qputenv("CORVANE_CONSUMER_KEY", "key");
    qputenv("CORVANE_CONSUMER_SECRET", "secret");
    // The variables set above count only once the store has read them again.
    CAppConfigStore::GetInstance().Reload();
    CListWaitDlg dlg;
    // Nobody presses a key here: exec returns because the failed fetch ends the dialog.
    EXPECT_EQ(dlg.exec(), QDialog::Accepted);
    EXPECT_FALSE(dlg.IsFetched());
    EXPECT_TRUE(dlg.GetLists().isEmpty());
}
