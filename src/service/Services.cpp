// SPDX-License-Identifier: MIT
#include "service/Services.h"

#include "service/mastodon/MastodonService.h"
#include "service/twitter/OAuth.h"
#include "service/twitter/TwitterService.h"
#include "settings/AppConfig.h"
#include "settings/Settings.h"

#include <mutex>

namespace {

using Factory = std::unique_ptr<CService> (*)(const CAppConfig &config, const CAccount &account);

template <typename Service>
std::unique_ptr<CService> MakeOf(const CAppConfig &config, const CAccount &account)
{
    return std::make_unique<Service>(config, account);
}

const struct
{
    std::string_view name;
    Factory make;
} Kinds[] = {
    { "twitter", MakeOf<CTwitterService> },
    { "mastodon", MakeOf<CMastodonService> },
};

// The configuration names no kind yet: every server it names speaks the first one.
constexpr std::string_view ConfiguredKind = "twitter";

} // namespace

namespace Services {

void Init() { InitOAuthLibrary(); }

std::unique_ptr<CService> Make(const CAppConfig &config, const CAccount &account)
{
    return MakeKind(ConfiguredKind, config, account);
}

CAccount StoredAccount(CSettings &settings)
{
    std::lock_guard guard(settings);
    return { settings.GetScreenName(), settings.GetOAuthToken(), settings.GetOAuthTokenSecret() };
}

std::unique_ptr<CService> MakeKind(
    std::string_view kind, const CAppConfig &config, const CAccount &account)
{
    for (const auto &known : Kinds) {
        if (known.name == kind)
            return known.make(config, account);
    }
    return nullptr;
}

} // namespace Services
