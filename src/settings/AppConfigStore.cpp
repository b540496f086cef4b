// SPDX-License-Identifier: MIT
#include "settings/AppConfigStore.h"

namespace {

CAppConfig LoadFromDefaultPlace()
{
    // A configuration that does not load leaves the requests failing quietly; the
    // authorization tells the user what is missing.
    CAppConfig config;
    config.Load();
    return config;
}

} // namespace

CAppConfigStore &CAppConfigStore::GetInstance()
{
    static CAppConfigStore instance(LoadFromDefaultPlace());
    return instance;
}

CAppConfigStore::CAppConfigStore() : CAppConfigStore(CAppConfig()) { }

CAppConfigStore::CAppConfigStore(const CAppConfig &config)
    : m_pConfig(std::make_shared<const CAppConfig>(config))
{
}

std::shared_ptr<const CAppConfig> CAppConfigStore::Get() const
{
    std::lock_guard guard(m_lock);
    return m_pConfig;
}

void CAppConfigStore::Set(const CAppConfig &config)
{
    auto replacement = std::make_shared<const CAppConfig>(config);
    std::lock_guard guard(m_lock);
    m_pConfig = std::move(replacement);
}

bool CAppConfigStore::Reload()
{
    const CAppConfig config = LoadFromDefaultPlace();
    Set(config);
    return config.GetError() == CAppConfig::Error::None;
}
