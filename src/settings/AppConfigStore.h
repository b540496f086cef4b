// SPDX-License-Identifier: MIT
#pragma once

#include "settings/AppConfig.h"

#include <memory>
#include <mutex>

// The one owner of the application configuration. The poller, the authorization and the list
// reader each take the current configuration when they start a request, so a configuration
// replaced while they run reaches every one of them at its next request.
class CAppConfigStore
{
public:
    // The program's store, loaded from the default place on first use.
    static CAppConfigStore &GetInstance();

    // Starts with a configuration that has not been loaded, so nothing is configured.
    CAppConfigStore();
    explicit CAppConfigStore(const CAppConfig &config);
    CAppConfigStore(const CAppConfigStore &) = delete;
    CAppConfigStore &operator=(const CAppConfigStore &) = delete;

    // Any thread; the configuration stays whole for as long as the caller holds it.
    std::shared_ptr<const CAppConfig> Get() const;
    void Set(const CAppConfig &config);
    // Reads the default place and the environment again; true when the result is usable.
    bool Reload();

private:
    // Guards m_pConfig, shared with every thread that asks for the configuration.
    mutable std::mutex m_lock;
    std::shared_ptr<const CAppConfig> m_pConfig;
};
