// SPDX-License-Identifier: MIT
#pragma once

#include "service/Service.h"

#include <functional>
#include <memory>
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

} // namespace Services
