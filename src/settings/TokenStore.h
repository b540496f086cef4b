// SPDX-License-Identifier: MIT
#pragma once

#include "platform/Keyring.h"
#include "settings/Settings.h"

// Keeps the account's token pair in the desktop's keyring when one answers, and sealed in
// Setting.ini otherwise. A pair found in the file moves to the keyring as soon as one answers;
// the file's token keys are then written empty, so the pair is never kept in both places. The
// keyring entry is named after the server and consumer the pair was issued for, so a pair of
// another server is never used. User-interface thread only, while no other thread uses the
// token pair.
class CTokenStore
{
public:
    explicit CTokenStore(CSettings &settings, const CKeyring &keyring = CKeyring(ServiceName()));

    // At start-up: binds the settings' pair to the server at apiBase and the consumer key, then
    // takes the pair from that server's keyring entry, or moves the file's pair there (sealing
    // it in the file while no keyring answers).
    void Load(const QString &apiBase, const QString &consumerKey);
    // From now on the settings' pair belongs to another server; the account was cleared first.
    void SetServer(const QString &apiBase, const QString &consumerKey);
    // Saves the settings with the pair where it belongs (for the end of an authorization). An
    // empty pair the keyring cannot be seen to delete is marked forgotten in the file.
    CSettings::SaveResult Save();

    static QString ServiceName();
    // The keyring entry that holds the pair of one server and consumer.
    static QString EntryKey(const QString &apiBase, const QString &consumerKey);

private:
    // Puts the settings' pair in the keyring (or removes it when empty); true when it took it.
    bool StoreInKeyring();
    // Tries again to remove each entry marked forgotten; true when a mark went.
    bool RemoveForgottenEntries();
    void MarkForgotten(const QString &entry, bool forgotten);

    CSettings &m_settings;
    CKeyring m_keyring;
};
