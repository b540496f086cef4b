// SPDX-License-Identifier: MIT
#pragma once

#include "platform/Keyring.h"
#include "settings/Settings.h"

// Keeps the account's token pair in the desktop's keyring when one answers, and sealed in
// Setting.ini otherwise. A pair found in the file moves to the keyring as soon as one answers;
// the file's token keys are then written empty, so the pair is never kept in both places.
// User-interface thread only, while no other thread uses the token pair.
class CTokenStore
{
public:
    explicit CTokenStore(CSettings &settings, const CKeyring &keyring = CKeyring(ServiceName()));

    // At start-up: takes the pair from the keyring, or moves the file's pair there.
    void Load();
    // Saves the settings with the pair where it belongs (for the end of an authorization).
    CSettings::SaveResult Save();

    static QString ServiceName();
    // The keyring entry that holds the pair.
    static QString EntryKey();

private:
    // Puts the settings' pair in the keyring (or removes it when empty); true when it took it.
    bool StoreInKeyring();

    CSettings &m_settings;
    CKeyring m_keyring;
};
