// SPDX-License-Identifier: MIT
#include "service/mastodon/OAuth2.h"

#include "service/Json.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QJsonDocument>
#include <QUrl>

#include <utility>

#include <openssl/rand.h>

namespace {

// Makes the random values, the PKCE challenge and the authorization address for an OAuth 2
// sign-in, and picks the text to show for a refusal. A verifier from MakeVerifier goes through
// Challenge, and only the challenge enters AuthorizeUrl; the caller keeps the verifier for the
// token request.
constexpr QByteArray::Base64Options Base64Url
    = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

} // namespace

namespace OAuth2 {

QString RandomText(int size)
{
    // The buffer can start uninitialized because it is used only after RAND_bytes reports that it
    // filled it.
    QByteArray bytes(size, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char *>(bytes.data()), size) != 1)
        return {};
    return QString::fromLatin1(bytes.toBase64(Base64Url));
}

QString MakeVerifier()
{
    // PKCE allows no verifier shorter than 43 characters, which is exactly what 32 bytes give.
    return RandomText(32);
}

QString Challenge(const QString &verifier)
{
    // The hash covers the verifier's text, not the bytes behind it, as the server sees only the
    // text.
    return QString::fromLatin1(
        QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256)
            .toBase64(Base64Url));
}

QString AuthorizeUrl(const QString &apiBase, const QString &clientId, const QString &redirectUri,
                     const QString &state, const QString &challenge)
{
    const std::pair<const char *, QString> params[] = {
        { "response_type", QStringLiteral("code") },
        { "client_id", clientId },
        { "redirect_uri", redirectUri },
        { "scope", QStringLiteral("read") },
        { "state", state },
        { "code_challenge", challenge },
        { "code_challenge_method", QStringLiteral("S256") },
    };
    QByteArray url = apiBase.toUtf8() + "/oauth/authorize";
    char separator = '?';
    for (const auto &[name, value] : params) {
        // Escaping turns the colons of a redirect URI into %3A.
        url += separator + QByteArray(name) + '=' + QUrl::toPercentEncoding(value);
        separator = '&';
    }
    return QString::fromLatin1(url);
}

std::string Refusal(const std::string &body)
{
    const QString error = JsonError(body);
    return error.isEmpty() ? body : error.toStdString();
}

} // namespace OAuth2
