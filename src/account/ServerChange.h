// SPDX-License-Identifier: MIT
#pragma once

#include "service/Service.h"

#include <QString>

#include <optional>

class CAppConfig;
class CAppConfigStore;

enum class ServerChange {
    // The file exists but cannot be read; nothing was written, the configuration in use is
    // unchanged.
    Unreadable,
    // Nothing could be written; the configuration in use is unchanged.
    NotSaved,
    Saved,
    // Saved, and the stored account was forgotten: it belonged to the previous server.
    AccountCleared,
    // As AccountCleared, and the account signed in is in use but could not be stored: it will not
    // be there at the next start.
    AccountNotStored,
};

// Makes config the program's server: writes it to confPath and hands it to every user of configs
// at once. An access token is only good on the server and for the consumer that issued it, so a
// new kind, API base or consumer key clears the stored account. An account signed in with the
// new configuration replaces the stored one whatever the server. Only while the poller is stopped.
ServerChange ChangeServer(CAppConfigStore &configs, const CAppConfig &config,
    const QString &confPath, const std::optional<CAccount> &signedIn = std::nullopt);
