// SPDX-License-Identifier: MIT
#pragma once

#include "service/Discovery.h"

#include <atomic>
#include <string>

// Whether the server at root speaks the Mastodon API: GET /api/v1/instance answers a JSON object
// on Mastodon and on every server that speaks its API.
CDiscovery ProbeInstance(const std::atomic<bool> &stop, const std::string &root);
