// SPDX-License-Identifier: MIT
#pragma once

#include "service/HttpClient.h"

#include <QJsonObject>
#include <QString>

// The pieces of an OAuth 2 authorization code request with PKCE that are the client's own.
namespace OAuth2 {

// The redirect URI of a server that shows the code for the user to type.
inline constexpr char OutOfBand[] = "urn:ietf:wg:oauth:2.0:oob";

// size random bytes from the system's CSPRNG as base64url without padding; empty when the
// generator failed.
QString RandomText(int size);
// A code verifier: 32 random bytes, 43 characters of the unreserved alphabet.
QString MakeVerifier();
// The S256 code challenge of verifier: base64url of its SHA-256, without padding.
QString Challenge(const QString &verifier);

// The server's page that asks the user to allow the client, for reading only; the answer goes to
// redirectUri with state.
QString AuthorizeUrl(const QString &apiBase, const QString &clientId, const QString &redirectUri,
                     const QString &state, const QString &challenge);


// The server's reason from a refusing answer, for the user: its JSON error when it gave one, else
// the answer as it came.
std::string Refusal(const std::string &body);

} // namespace OAuth2
