// SPDX-License-Identifier: MIT
#include "service/Services.h"
#include "service/mastodon/MastodonService.h"
#include "service/twitter/TwitterService.h"
#include "settings/AppConfig.h"

#include <gtest/gtest.h>

namespace {

// Checks which service class the factory builds, using dynamic_cast on the result. MakeKind
// follows the name it is given, even where the configuration is of another kind; Make follows the
// configuration. Names match exactly, case included.
TEST(ServicesTest, KindsArePickedByName)
{
    CAppConfig config;
    ASSERT_TRUE(config.Assign("http://127.0.0.1:1", "1", "key", "secret"));
    const struct
    {
        const char *kind;
        bool twitter;
        bool mastodon;
    } cases[] = {
        { "twitter", true, false },
        { "Twitter", false, false },
        { "", false, false },
        { "mastodon", false, true },
        { "Mastodon", false, false },
    };
    for (const auto &c : cases) {
        const std::unique_ptr<CService> service = Services::MakeKind(c.kind, config, {});
        EXPECT_EQ(dynamic_cast<CTwitterService *>(service.get()) != nullptr, c.twitter) << c.kind;
        EXPECT_EQ(dynamic_cast<CMastodonService *>(service.get()) != nullptr, c.mastodon)
            << c.kind;
        // An unknown or empty name must give null, not some default service.
        EXPECT_EQ(service != nullptr, c.twitter || c.mastodon) << c.kind;
    }
    // The program's service is of the configured kind.
    EXPECT_NE(dynamic_cast<CTwitterService *>(Services::Make(config, {}).get()), nullptr);
    CAppConfig mastodon;
    // The first configuration named no kind and gave Twitter, so Mastodon has to be passed
    // explicitly.
    ASSERT_TRUE(mastodon.Assign("http://127.0.0.1:1", "", "id", "secret", CAppConfig::KindMastodon));
    // The temporary service dies with this statement, so its pointer is only compared with null
    // and not kept.
    EXPECT_NE(dynamic_cast<CMastodonService *>(Services::Make(mastodon, {}).get()), nullptr);
}

} // namespace
