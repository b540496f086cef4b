// SPDX-License-Identifier: MIT
#include "platform/Sealer.h"

#include "platform/Helpers.h"
#include "platform/UserFolders.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <openssl/rand.h>

namespace {

// Encrypts short texts with AES-256-GCM under a key derived from a per-user key file and the
// machine id, and decrypts them again. Seal and Open both get their key from CipherKey, which
// reads the file, or for Seal also creates it, and passes its bytes through DeriveKey. A sealed
// text is the mark followed by the base64 of nonce, ciphertext and tag, in that order. Both
// directions must agree on that layout, on the mark and on the derivation inputs, or the tag check
// in Open fails.
constexpr int KeySize = 32;
constexpr int NonceSize = 12;
constexpr int TagSize = 16;
// Part of the key derivation: with another text here the same key file gives another key, and
// texts sealed before no longer open.
const QByteArray DerivationInfo = QByteArrayLiteral("corvane token seal 1");

// Wipes key material when it goes out of scope.
struct SecretBytes
{
    QByteArray bytes;
    ~SecretBytes()
    {
        if (!bytes.isEmpty())
            OPENSSL_cleanse(bytes.data(), static_cast<size_t>(bytes.size()));
    }
};

struct CipherContextDeleter
{
    void operator()(EVP_CIPHER_CTX *context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter>;

// The first of the two files with content wins; trimming keeps its final line break out of the
// salt. Empty when neither gives an id.
QByteArray ReadMachineId()
{
    for (const char *path : { "/etc/machine-id", "/var/lib/dbus/machine-id" }) {
        QFile file(QString::fromLatin1(path));
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray id = file.readAll().trimmed();
            if (!id.isEmpty())
                return id;
        }
    }
    return QByteArray();
}

// The key only when the file holds exactly KeySize bytes; a link as the last path component, a
// shorter or a longer file gives nothing.
std::optional<QByteArray> ReadKeyFile(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    // One byte more than a key, so a file that is too long shows: it gives a total of 33, not 32,
    // without being read to its end.
    QByteArray key(KeySize + 1, '\0');
    ssize_t total = 0;
    for (;;) {
        const ssize_t got = ::read(fd, key.data() + total, static_cast<size_t>(key.size() - total));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        total += got;
        if (total == key.size())
            break;
    }
    ::close(fd);
    if (total != KeySize) {
        OPENSSL_cleanse(key.data(), static_cast<size_t>(key.size()));
        return std::nullopt;
    }
    key.truncate(KeySize);
    return key;
}

}

CSealer CSealer::ForCurrentUser()
{
    return CSealer(UserKeyFile(), ReadMachineId());
}

CSealer::CSealer(const QString &keyFile, const QByteArray &machineId)
    : m_strKeyFile(keyFile)
    , m_machineId(machineId)
{
}

QString CSealer::UserKeyFile()
{
    return UserConfigFolder() + QStringLiteral("/seal.key");
}

QString CSealer::Mark()
{
    return QStringLiteral("corvane-sealed:1:");
}

bool CSealer::IsSealed(const QString &text)
{
    return text.startsWith(Mark());
}

std::optional<QByteArray> CSealer::ReadKey() const
{
    return ReadKeyFile(QFile::encodeName(m_strKeyFile));
}

// An existing file that ReadKey rejects is never overwritten: the link below then fails with
// EEXIST, the second ReadKey rejects the file again, and the caller gets nothing.
std::optional<QByteArray> CSealer::ReadOrCreateKey() const
{
    if (std::optional<QByteArray> key = ReadKey())
        return key;
    if (!MakePrivateFolder(QFileInfo(m_strKeyFile).absolutePath()))
        return std::nullopt;

    SecretBytes fresh { QByteArray(KeySize, '\0') };
    if (RAND_bytes(reinterpret_cast<unsigned char *>(fresh.bytes.data()), KeySize) != 1)
        return std::nullopt;
    // Written whole under another name, then linked into place: a second process making its key
    // at the same moment either wins or reads ours, never half a key.
    const QByteArray target = QFile::encodeName(m_strKeyFile);
    // In the same folder as the target, since a hard link cannot cross file systems. mkostemp
    // writes the real name over the X's, so the later calls use this same buffer.
    QByteArray temporary = target + ".XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    bool ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0
        && ::write(fd, fresh.bytes.constData(), KeySize) == KeySize && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    // Unlike rename, link never replaces an existing target. EEXIST means another process was
    // first, and its key is the one to use.
    if (ok && ::link(temporary.constData(), target.constData()) != 0 && errno != EEXIST)
        ok = false;
    ::unlink(temporary.constData());
    // Read back from the file rather than taken from fresh, so the process that lost the race
    // returns the winner's key.
    return ok ? ReadKey() : std::nullopt;
}

// HKDF with SHA-256: the file's bytes are the input key, the machine id the salt and
// DerivationInfo the context. The same three always give the same key, so nothing about it needs
// storing.
std::optional<QByteArray> CSealer::DeriveKey(const QByteArray &fileKey) const
{
    EVP_PKEY_CTX *context = EVP_PKEY_CTX_new_id(EVP_PKEY_HKDF, nullptr);
    if (context == nullptr)
        return std::nullopt;
    // The machine id as salt binds the key to this machine: a copied key file opens nothing
    // elsewhere.
    const QByteArray salt = m_machineId.isEmpty() ? QByteArray("no machine id") : m_machineId;
    QByteArray derived(KeySize, '\0');
    size_t length = KeySize;
    const bool ok = EVP_PKEY_derive_init(context) > 0
        && EVP_PKEY_CTX_set_hkdf_md(context, EVP_sha256()) > 0
        && EVP_PKEY_CTX_set1_hkdf_salt(context,
                                       reinterpret_cast<const unsigned char *>(salt.constData()),
                                       static_cast<int>(salt.size()))
            > 0
        && EVP_PKEY_CTX_set1_hkdf_key(context,
                                      reinterpret_cast<const unsigned char *>(fileKey.constData()),
                                      static_cast<int>(fileKey.size()))
            > 0
        && EVP_PKEY_CTX_add1_hkdf_info(
               context, reinterpret_cast<const unsigned char *>(DerivationInfo.constData()),
               static_cast<int>(DerivationInfo.size()))
            > 0
        && EVP_PKEY_derive(context, reinterpret_cast<unsigned char *>(derived.data()), &length) > 0
        && length == KeySize;
    EVP_PKEY_CTX_free(context);
    if (!ok) {
        OPENSSL_cleanse(derived.data(), static_cast<size_t>(derived.size()));
        return std::nullopt;
    }
    return derived;
}

// With createKeyFile false a missing key file stays missing: a new random key could not open
// anything sealed earlier.
std::optional<QByteArray> CSealer::CipherKey(bool createKeyFile) const
{
    const std::optional<QByteArray> fileKey = createKeyFile ? ReadOrCreateKey() : ReadKey();
    if (!fileKey)
        return std::nullopt;
    SecretBytes keyBytes { *fileKey };
    return DeriveKey(keyBytes.bytes);
}

std::optional<QString> CSealer::Seal(const QString &plain) const
{
    const std::optional<QByteArray> derived = CipherKey(true);
    if (!derived)
        return std::nullopt;
    SecretBytes key { *derived };

    const QByteArray message = plain.toUtf8();
    const QByteArray mark = Mark().toLatin1();
    // A message of 5 UTF-8 bytes takes 12 + 5 + 16 = 33 bytes, which become 44 base64 characters
    // after the mark.
    QByteArray sealed(NonceSize + message.size() + TagSize, '\0');
    auto *out = reinterpret_cast<unsigned char *>(sealed.data());
    // A fresh nonce for every call, written straight into the result's first bytes: GCM must not
    // meet the same nonce twice under one key. Sealing the same text again therefore gives a
    // different result.
    if (RAND_bytes(out, NonceSize) != 1)
        return std::nullopt;

    CipherContext context(EVP_CIPHER_CTX_new());
    int length = 0;
    int finalLength = 0;
    // The update without an output buffer feeds the mark in as authenticated data: it is not
    // encrypted, but the tag covers it. It must come before the message, whose update then
    // overwrites length with the message's own count. The tag exists only after the final call.
    const bool ok = context
        && EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr,
                              reinterpret_cast<const unsigned char *>(key.bytes.constData()), out)
            == 1
        && EVP_EncryptUpdate(context.get(), nullptr, &length,
                             reinterpret_cast<const unsigned char *>(mark.constData()),
                             static_cast<int>(mark.size()))
            == 1
        && EVP_EncryptUpdate(context.get(), out + NonceSize, &length,
                             reinterpret_cast<const unsigned char *>(message.constData()),
                             static_cast<int>(message.size()))
            == 1
        && EVP_EncryptFinal_ex(context.get(), out + NonceSize + length, &finalLength) == 1
        && length + finalLength == message.size()
        && EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, TagSize,
                               out + NonceSize + message.size())
            == 1;
    if (!ok)
        return std::nullopt;
    return Mark() + QString::fromLatin1(sealed.toBase64());
}

std::optional<QString> CSealer::Open(const QString &sealedText) const
{
    if (!IsSealed(sealedText))
        return std::nullopt;
    // Strict decoding: a stray character fails the whole text instead of being skipped. Characters
    // outside Latin-1 become '?', which is not base64 either.
    const QByteArray::FromBase64Result decoded = QByteArray::fromBase64Encoding(
        sealedText.mid(Mark().size()).toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // An empty message still has its nonce and tag, so 28 bytes is the least that can be valid,
    // and messageSize below cannot be negative.
    if (!decoded || decoded.decoded.size() < NonceSize + TagSize)
        return std::nullopt;
    const QByteArray &sealed = decoded.decoded;
    const qsizetype messageSize = sealed.size() - NonceSize - TagSize;

    const std::optional<QByteArray> derived = CipherKey(false);
    if (!derived)
        return std::nullopt;
    SecretBytes key { *derived };

    const QByteArray mark = Mark().toLatin1();
    const auto *in = reinterpret_cast<const unsigned char *>(sealed.constData());
    QByteArray tag = sealed.right(TagSize);
    // The extra byte keeps the buffer from being empty when the message is.
    SecretBytes message { QByteArray(messageSize + 1, '\0') };
    auto *out = reinterpret_cast<unsigned char *>(message.bytes.data());

    CipherContext context(EVP_CIPHER_CTX_new());
    int length = 0;
    int finalLength = 0;
    // Mirrors Seal step by step: same nonce, mark first, then the ciphertext. The expected tag has
    // to be set before the final call, which compares it. Until that succeeds, the bytes in out
    // are unverified, so nothing of them is returned on failure.
    const bool ok = context
        && EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr,
                              reinterpret_cast<const unsigned char *>(key.bytes.constData()), in)
            == 1
        && EVP_DecryptUpdate(context.get(), nullptr, &length,
                             reinterpret_cast<const unsigned char *>(mark.constData()),
                             static_cast<int>(mark.size()))
            == 1
        && EVP_DecryptUpdate(context.get(), out, &length, in + NonceSize,
                             static_cast<int>(messageSize))
            == 1
        && EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, TagSize, tag.data()) == 1
        // A wrong key, another machine or any changed byte fails the tag here.
        && EVP_DecryptFinal_ex(context.get(), out + length, &finalLength) == 1;
    if (!ok)
        return std::nullopt;
    return QString::fromUtf8(message.bytes.constData(), length + finalLength);
}
