// SPDX-License-Identifier: MIT
#pragma once

#include "service/AppPasswordSignIn.h"

#include <atomic>

// Finds the handle's DID at the entryway, the DID's PDS in its document, and opens a session
// there with the app password. The password goes to the PDS alone and is kept nowhere.
CAppPasswordSignIn SignInWithAppPassword(
    const std::atomic<bool> &stop, const CAppPasswordForm &form);
