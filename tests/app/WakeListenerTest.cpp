// SPDX-License-Identifier: MIT
#include "app/WakeListener.h"
#include "DialogTest.h"
#include "PrivateSystemBus.h"
#include "ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <vector>

using namespace DialogTest;

namespace {

using Reachability = QNetworkInformation::Reachability;

// logind's signal on a bus of the test's own: only a resume, and only from logind, wakes the
// poller.
TEST(WakeListenerTest, TheResumeFromSleepWakes)
{
    PrivateSystemBus bus;
    ASSERT_TRUE(bus.IsRunning());
    const QByteArray address = bus.Address().toUtf8();
    const ScopedEnvironment environment { { CWakeListener::BusAddressVariable,
        address.constData() } };
    struct CSignal
    {
        bool sleeping;
        bool fromLogind;
    };
    const struct
    {
        const char *name;
        std::vector<CSignal> sent;
        int wakes;
    } cases[] = {
        { "nothing sent", {}, 0 },
        { "going to sleep", { { true, true } }, 0 },
        { "to sleep and back", { { true, true }, { false, true } }, 1 },
        { "two sleeps", { { true, true }, { false, true }, { true, true }, { false, true } }, 2 },
        { "a resume from another program", { { false, false } }, 0 },
    };
    for (const auto &c : cases) {
        CWakeListener listener;
        int wakes = 0;
        QObject::connect(&listener, &CWakeListener::Woken, [&] { ++wakes; });
        for (const CSignal &signal : c.sent)
            ASSERT_TRUE(signal.fromLogind ? bus.SendPrepareForSleep(signal.sleeping)
                                          : bus.SendPrepareForSleepAsAnother(signal.sleeping))
                << c.name;
        // One more resume from logind, sent after the others: once it is seen, so is every
        // signal before it.
        ASSERT_TRUE(bus.SendPrepareForSleep(false)) << c.name;
        EXPECT_TRUE(WaitUntil([&] { return wakes > c.wakes; })) << c.name;
        EXPECT_EQ(wakes, c.wakes + 1) << c.name;
    }
}

// What Qt's network information sends: only a return to Online after something else wakes.
TEST(WakeListenerTest, TheNetworkComingBackWakes)
{
    const struct
    {
        const char *name;
        std::vector<Reachability> changes;
        int wakes;
    } cases[] = {
        { "lost and back", { Reachability::Disconnected, Reachability::Online }, 1 },
        { "still online",
            { Reachability::Disconnected, Reachability::Online, Reachability::Online }, 1 },
        { "only the local network", { Reachability::Disconnected, Reachability::Local }, 0 },
        { "from the site's network to the internet",
            { Reachability::Disconnected, Reachability::Site, Reachability::Online }, 1 },
        { "lost twice",
            { Reachability::Disconnected, Reachability::Online, Reachability::Disconnected,
                Reachability::Online },
            2 },
        { "from unknown",
            { Reachability::Disconnected, Reachability::Unknown, Reachability::Online }, 1 },
    };
    for (const auto &c : cases) {
        CWakeListener listener;
        int wakes = 0;
        QObject::connect(&listener, &CWakeListener::Woken, [&] { ++wakes; });
        for (Reachability reachability : c.changes)
            listener.OnReachabilityChanged(reachability);
        EXPECT_EQ(wakes, c.wakes) << c.name;
    }
}

// Containers and minimal sessions have no system bus: the listener is made all the same.
TEST(WakeListenerTest, NoSystemBusIsNoError)
{
    const ScopedEnvironment environment { { CWakeListener::BusAddressVariable,
        "unix:path=/nonexistent/corvane-system-bus" } };
    CWakeListener listener;
    int wakes = 0;
    QObject::connect(&listener, &CWakeListener::Woken, [&] { ++wakes; });
    listener.OnReachabilityChanged(Reachability::Disconnected);
    listener.OnReachabilityChanged(Reachability::Online);
    EXPECT_EQ(wakes, 1);
}

} // namespace
