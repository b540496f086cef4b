// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <chrono>

// The desktop's keyring (the Secret Service or KWallet, through QtKeychain), asked as if it
// answered at once: each call waits for its answer in a local event loop, at most the timeout, so
// a keyring that hangs or waits for its password delays the caller but never stops it. Calls run
// on the user-interface thread, never while a lock is held.
class CKeyring
{
public:
    enum class Answer
    {
        Found,
        NotFound,
        // No keyring, no session bus, an error, or no answer in time.
        Unavailable,
    };

    explicit CKeyring(const QString &service,
                      std::chrono::milliseconds timeout = std::chrono::seconds(10));

    // A locked keyring answers NotFound for what it holds.
    Answer Read(const QString &key, QString &value) const;
    // True once the keyring holds value under key.
    bool Write(const QString &key, const QString &value) const;
    // Found when the entry was there and is gone. A locked keyring reports every removal as done
    // and keeps the entry, so only an entry read first counts as removed: NotFound may mean that
    // the keyring is locked or another keyring holds it.
    Answer Remove(const QString &key) const;

private:
    QString m_strService;
    std::chrono::milliseconds m_timeout;
};
