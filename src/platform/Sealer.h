// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Seals short secrets so that only the same user on the same machine can open them again:
// AES-256-GCM under a key derived (HKDF-SHA256) from a random per-user key file and the
// machine's id. A sealed text is Mark followed by base64 of nonce, cipher text and tag.
class CSealer
{
public:
    // The current user's key file in the user's configuration folder, and this
    // machine's id.
    static CSealer ForCurrentUser();

    CSealer(const QString &keyFile, const QByteArray &machineId);

    // The sealed text, or nothing when no key can be read or made. Creates the key file (and its
    // folder, mode 0700) on first use, mode 0600.
    std::optional<QString> Seal(const QString &plain) const;
    // The plain text, or nothing when the text is not sealed, damaged, or sealed under another
    // key or machine. Never creates a key.
    std::optional<QString> Open(const QString &sealed) const;

    static bool IsSealed(const QString &text);
    static QString UserKeyFile();

    // The fixed beginning that tells a sealed text from a plain one.
    static QString Mark();

private:
    std::optional<QByteArray> ReadKey() const;
    std::optional<QByteArray> ReadOrCreateKey() const;
    std::optional<QByteArray> DeriveKey(const QByteArray &fileKey) const;
    // The key that seals and opens: the user's key file bound to this machine.
    std::optional<QByteArray> CipherKey(bool createKeyFile) const;

    QString m_strKeyFile;
    QByteArray m_machineId;
};
