// SPDX-License-Identifier: MIT
#pragma once

#include "service/ClientRegistration.h"

#include <atomic>
#include <string>

// Registers the program as a client of the Mastodon-API server at root (POST /api/v1/apps): read
// access, redirected to the page that shows the code or to the loopback address, which the
// server matches whatever port the authorization listens on.
CClientRegistration RegisterApp(const std::atomic<bool> &stop, const std::string &root);
