// SPDX-License-Identifier: MIT
#pragma once

#include "service/AppPasswordSignIn.h"
#include "service/ClientRegistration.h"
#include "service/Discovery.h"
#include "service/Service.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

class CAppConfig;
class CSettings;

// The kinds of server the program speaks to, each by its name.
namespace Services {

// Make, or a stand-in for it.
using MakeFunction =
    std::function<std::unique_ptr<CService>(const CAppConfig &config, const CAccount &account)>;

// What each kind must set up once before any thread talks to a server: call at start-up.
void Init();

// A service of the kind config names, for account; the account may be empty while it is being
// authorized.
std::unique_ptr<CService> Make(const CAppConfig &config, const CAccount &account);
// The account settings hold, its name and pair read together.
CAccount StoredAccount(CSettings &settings);
// Nothing when no kind has that name.
std::unique_ptr<CService> MakeKind(
    std::string_view kind, const CAppConfig &config, const CAccount &account);

// What the server at address speaks, asked of the server: the Mastodon API first, then GNU
// social's API v1. address may lack its scheme ("mastodon.social" is https).
CDiscovery Discover(const std::atomic<bool> &stop, const std::string &address);
// Registers the program with the server at apiBase, for a kind of server that registers its
// clients itself (the Mastodon API); the others give the user a consumer pair to type in.
CClientRegistration RegisterClient(const std::atomic<bool> &stop, const std::string &apiBase);
// Signs in to an AT Protocol server (Bluesky) with a handle and an app password.
CAppPasswordSignIn SignInWithAppPassword(const std::atomic<bool> &stop, const CAppPasswordForm &form);

} // namespace Services
