// SPDX-License-Identifier: MIT
#include "display/Tweets.h"
#include "display/SpriteBuilder.h"
#include "service/Icons.h"
#include "integration/ApiSim.h"
#include "integration/PollerAccess.h"
#include "integration/SimConfig.h"
#include "service/StatusPopThread.h"
#include "service/twitter/OAuth.h"
#include "settings/AppConfigStore.h"
#include "settings/Settings.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include <dlfcn.h>

// The shim is preloaded, not linked: ASan must not insist on coming first.
extern "C" const char *__asan_default_options()
{
    return "verify_asan_link_order=0";
}

namespace {

using namespace std::chrono_literals;

bool WaitFor(const std::function<bool()> &condition, std::chrono::milliseconds limit = 20s)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// A poller stopped while the host name of an icon does not resolve, then started again. The
// stopped run must write nothing once Stop has returned, even when its lookup answers later:
// each status is queued once, by the new run, which also keeps the since_id.
TEST(PollerSlowLookupTest, StopDuringAHangingLookupLeavesNothingBehind)
{
    const auto phase = reinterpret_cast<int (*)()>(dlsym(RTLD_DEFAULT, "CorvaneSlowLookupPhase"));
    ASSERT_NE(phase, nullptr) << "run with LD_PRELOAD naming the slow getaddrinfo shim";

    ApiSim sim;
    ASSERT_TRUE(sim.IsRunning()) << sim.Output().toStdString();
    InitOAuthLibrary();
    ConfigureFor(sim);
    const auto icons = std::make_shared<CIcons>(CSpriteBuilder::IconWidth);
    {
        CSettings &settings = CSettings::GetInstance();
        std::lock_guard guard(settings);
        settings.SetTimelines({ true, false, QStringList() });
        SignInToDemoAccount(sim);
    }
    ASSERT_TRUE(sim.ClearStatuses());
    CTweets::GetInstance().Clear();

    const QString slowIcon = sim.Url(QStringLiteral("/profile_images/1/slow_normal.png"))
                                 .replace(QStringLiteral("127.0.0.1"),
                                          QStringLiteral("slow-icons.corvane.test"));
    const QJsonObject slowUser { { "id", "1" },
                                 { "screen_name", "slow" },
                                 { "profile_image_url", slowIcon } };
    const QJsonObject quickUser { { "id", "2" },
                                  { "screen_name", "quick" } };
    const QStringList ids = sim.AddStatuses(
        QStringLiteral("home"),
        QJsonArray { QJsonObject { { "text", "older" }, { "user", slowUser } },
                     QJsonObject { { "text", "newer" }, { "user", quickUser } } });
    ASSERT_EQ(ids.size(), 2);

    CPoller poller(CAppConfigStore::GetInstance(), icons);
    poller.Start();
    ASSERT_TRUE(WaitFor([&] { return phase() == 1; }));
    poller.Stop();
    EXPECT_TRUE(DrainTexts().isEmpty()) << "queued by the stopped run before Stop returned";

    poller.Start();
    // The stopped run's lookup answers meanwhile; whatever it would write comes soon after.
    ASSERT_TRUE(WaitFor([&] { return phase() == 2; }));
    std::this_thread::sleep_for(1s);
    poller.Stop();

    EXPECT_EQ(DrainTexts(), QStringList({ QStringLiteral("older"), QStringLiteral("newer") }));
    EXPECT_EQ(poller.HomeSinceId(), ids.last());
    EXPECT_EQ(sim.Requests(QStringLiteral("/1/statuses/home_timeline.xml")).size(), 2);
}

} // namespace
