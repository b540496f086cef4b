// SPDX-License-Identifier: MIT
#pragma once

#include "service/Discovery.h"

#include <atomic>
#include <string>

// Whether the server at root is a GNU social server: GET /api/statusnet/version.xml answers a
// version element. Its API v1 lies under /api with no version segment.
CDiscovery ProbeVersion(const std::atomic<bool> &stop, const std::string &root);
