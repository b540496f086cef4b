// SPDX-License-Identifier: MIT
#include "display/SpriteBuilder.h"
#include "integration/ApiSim.h"
#include "service/Icons.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// The cache keeps the icons of the senders seen last: a busy timeline of ever new senders does
// not make it grow for the rest of the run.
TEST(IconsCacheTest, KeepsTheSendersAskedForLast)
{
    ApiSim sim;
    ASSERT_TRUE(sim.IsRunning());
    CIcons icons(CSpriteBuilder::IconWidth);
    const int kept = CIcons::MaxCachedIcons;
    // The simulator draws icons for the users it knows: one more than the cache keeps.
    QJsonArray statuses;
    for (int user = 1; user <= kept + 1; ++user)
        statuses.append(QJsonObject { { "text", "x" },
            { "user", QJsonObject { { "id", QString::number(user) }, { "screen_name", "u" } } } });
    ASSERT_EQ(sim.AddStatuses("home", statuses).size(), kept + 1);
    const auto path
        = [](int user) { return QStringLiteral("/profile_images/%1/icon_normal.png").arg(user); };
    const auto ask
        = [&](int user) { return icons.GetIcon(QString::number(user), sim.Url(path(user))); };
    const auto downloads = [&](int user) { return sim.Requests(path(user)).size(); };

    const QImage first = ask(1);
    ASSERT_FALSE(first.isNull());
    for (int user = 2; user <= kept; ++user)
        ASSERT_FALSE(ask(user).isNull()) << user;
    EXPECT_EQ(icons.GetCount(), std::size_t(kept));
    // Asked again, the second sender is the last one used: the first is now the oldest.
    ASSERT_FALSE(ask(2).isNull());
    EXPECT_EQ(downloads(2), 1);

    ASSERT_FALSE(ask(kept + 1).isNull());
    EXPECT_EQ(icons.GetCount(), std::size_t(kept));
    ASSERT_FALSE(ask(2).isNull());
    EXPECT_EQ(downloads(2), 1);
    ASSERT_FALSE(ask(1).isNull());
    EXPECT_EQ(downloads(1), 2);
    // The image handed out stays whole after the cache let it go.
    EXPECT_EQ(first.size(), QSize(48, 48));
}

} // namespace
