// SPDX-License-Identifier: MIT
#pragma once

#include "integration/ApiSim.h"
#include "settings/AppConfigStore.h"
#include "settings/Settings.h"

#include <QtGlobal>

// Points the application configuration (the environment, read again) at a running simulator.
inline void ConfigureFor(const ApiSim &sim)
{
    qputenv("CORVANE_API_BASE", sim.ApiBase().toUtf8());
    qputenv("CORVANE_API_VERSION", sim.VersionSegment().toUtf8());
    qputenv("CORVANE_CONSUMER_KEY", sim.ConsumerKey().toUtf8());
    qputenv("CORVANE_CONSUMER_SECRET", sim.ConsumerSecret().toUtf8());
    CAppConfigStore::GetInstance().Reload();
}

// Makes the simulator's demo account the authorized one, as after a finished authorization.
inline void SignInToDemoAccount(const ApiSim &sim)
{
    CSettings &settings = CSettings::GetInstance();
    settings.SetScreenName(sim.ScreenName());
    settings.SetOAuthToken(sim.AccessToken());
    settings.SetOAuthTokenSecret(sim.AccessTokenSecret());
}
