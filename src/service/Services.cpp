// SPDX-License-Identifier: MIT
#include "service/Services.h"

#include "service/bluesky/BlueskyService.h"
#include "service/bluesky/SignIn.h"
#include "service/mastodon/InstanceProbe.h"
#include "service/mastodon/MastodonService.h"
#include "service/mastodon/Registration.h"
#include "service/twitter/OAuth.h"
#include "service/twitter/TwitterService.h"
#include "service/twitter/VersionProbe.h"
#include "settings/AppConfig.h"
#include "settings/Settings.h"

#include <mutex>
#include <optional>

namespace {

using Factory = std::unique_ptr<CService> (*)(const CAppConfig &config, const CAccount &account);

// Gives each service class the one signature Factory can point to, so Service must be
// constructible from a config and an account.
template <typename Service>
std::unique_ptr<CService> MakeOf(const CAppConfig &config, const CAccount &account)
{
    return std::make_unique<Service>(config, account);
}

// A new kind of server needs a row here and nothing else in MakeKind, which takes the first row
// whose name matches.
const struct
{
    std::string_view name;
    Factory make;
} Kinds[] = {
    { "twitter", MakeOf<CTwitterService> },
    { "mastodon", MakeOf<CMastodonService> },
    { "bluesky", MakeOf<CBlueskyService> },
};

} // namespace

namespace Services {

void Init() { InitOAuthLibrary(); }

// Gives null when the config's kind has no row in Kinds.
std::unique_ptr<CService> Make(const CAppConfig &config, const CAccount &account)
{
    return MakeKind(config.GetKind(), config, account);
}

CAccount StoredAccount(CSettings &settings)
{
    // One lock spans all three reads; taken per getter, a change in between could pair one
    // account's name with another's tokens.
    std::lock_guard guard(settings);
    return { settings.GetScreenName(), settings.GetOAuthToken(), settings.GetOAuthTokenSecret() };
}

std::unique_ptr<CService> MakeKind(
    std::string_view kind, const CAppConfig &config, const CAccount &account)
{
    // The match is exact, case included: "Mastodon" finds no row and gives null.
    for (const auto &known : Kinds) {
        if (known.name == kind)
            return known.make(config, account);
    }
    return nullptr;
}

CDiscovery Discover(const std::atomic<bool> &stop, const std::string &address)
{
    // An address that cannot be normalized ends here, before any request goes out.
    const std::optional<std::string> root = CAppConfig::NormalizeAddress(address);
    if (!root) {
        CDiscovery bad;
        bad.m_nResult = CDiscovery::Result::BadAddress;
        return bad;
    }
    CDiscovery mastodon = ProbeInstance(stop, *root);
    // An unreachable host is not probed a second time; any other failure still leaves the version
    // probe to try.
    if (mastodon.m_nResult == CDiscovery::Result::Found
        || mastodon.m_nResult == CDiscovery::Result::Unreachable)
        return mastodon;
    CDiscovery apiV1 = ProbeVersion(stop, *root);
    if (apiV1.m_nResult == CDiscovery::Result::Found)
        return apiV1;
    // Neither found its API: the answer that says most about the host, the Mastodon probe's
    // first as it carries the server's reason.
    for (const CDiscovery::Result telling : { CDiscovery::Result::Refused,
             CDiscovery::Result::HtmlPage, CDiscovery::Result::Unreachable }) {
        // The kind of result outranks the probe it came from: with HtmlPage from the first and
        // Refused from the second, the first pass returns the second's. If both are Refused, the
        // Mastodon one wins.
        if (mastodon.m_nResult == telling)
            return mastodon;
        if (apiV1.m_nResult == telling)
            return apiV1;
    }
    return mastodon;
}

CClientRegistration RegisterClient(const std::atomic<bool> &stop, const std::string &apiBase)
{
    return RegisterApp(stop, apiBase);
}

CAppPasswordSignIn SignInWithAppPassword(const std::atomic<bool> &stop, const CAppPasswordForm &form)
{
    // The leading :: names the global function; unqualified, the lookup would find this wrapper
    // itself.
    return ::SignInWithAppPassword(stop, form);
}

} // namespace Services
