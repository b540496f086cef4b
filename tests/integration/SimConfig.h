#pragma once

#include "integration/ApiSim.h"

#include <QtGlobal>

// Points the application configuration (read from the environment) at a running simulator.
inline void ConfigureFor(const ApiSim &sim)
{
    qputenv("CORVANE_API_BASE", sim.BaseUrl().toUtf8());
    qputenv("CORVANE_CONSUMER_KEY", sim.ConsumerKey().toUtf8());
    qputenv("CORVANE_CONSUMER_SECRET", sim.ConsumerSecret().toUtf8());
}
