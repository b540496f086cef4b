// SPDX-License-Identifier: MIT
#include "service/mastodon/OAuth2.h"

#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

#include <iterator>
#include <utility>

#include <gtest/gtest.h>

// Checks the helpers for an OAuth 2 login with PKCE: the random verifier, the challenge derived
// from it, and the address the browser opens to ask for consent. Random output is checked by its
// form and by two draws differing, the challenge against a known pair, and the address by parsing
// it back into its values.
TEST(OAuth2Test, VerifierIsFreshUnreservedTextOfFullLength)
{
    // RFC 7636: 43 to 128 characters of A-Z a-z 0-9 - . _ ~
    static const QRegularExpression unreserved(QStringLiteral("^[A-Za-z0-9._~-]{43,128}$"));
    const QString first = OAuth2::MakeVerifier();
    const QString second = OAuth2::MakeVerifier();
    for (const QString &verifier : { first, second })
        EXPECT_TRUE(unreserved.match(verifier).hasMatch()) << verifier.toStdString();
    EXPECT_NE(first, second);
    EXPECT_NE(OAuth2::RandomText(16), OAuth2::RandomText(16));
}

TEST(OAuth2Test, ChallengeIsUnpaddedBase64UrlOfSha256)
{
    // RFC 7636, appendix B.
    EXPECT_EQ(OAuth2::Challenge(QStringLiteral("dBjftJeZ4CVP-mB92K27uhbUJU1p1r_wW1gFWFOEjXk")),
              QStringLiteral("E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM"));
}

TEST(OAuth2Test, AuthorizeUrlCarriesEveryValueUnchanged)
{
    // The client id holds '+', '&' and '=' and the state holds a space, the characters that change
    // or split a query when they are left unescaped.
    const QString url = OAuth2::AuthorizeUrl(QStringLiteral("https://example.social"),
                                             QStringLiteral("id+with&odd=chars"),
                                             QStringLiteral("http://127.0.0.1:4711/callback"),
                                             QStringLiteral("s t"), QStringLiteral("ch-_1"));
    // Strict mode rejects an address with badly escaped characters, where the default mode would
    // quietly repair it and hide the fault.
    const QUrl parsed(url, QUrl::StrictMode);
    ASSERT_TRUE(parsed.isValid()) << url.toStdString();
    EXPECT_EQ(parsed.scheme() + QStringLiteral("://") + parsed.host() + parsed.path(),
              QStringLiteral("https://example.social/oauth/authorize"));
    // A '+' would read as a space on the server: every value goes fully escaped.
    EXPECT_FALSE(parsed.query(QUrl::FullyEncoded).contains(QLatin1Char('+')));
    // Split while still escaped: decoded first, the '&' inside the client id would start an item
    // of its own. Each value is decoded only when it is compared.
    const QUrlQuery items(parsed.query(QUrl::FullyEncoded));
    const std::pair<const char *, const char *> expected[] = {
        { "response_type", "code" },
        { "client_id", "id+with&odd=chars" },
        { "redirect_uri", "http://127.0.0.1:4711/callback" },
        { "scope", "read" },
        { "state", "s t" },
        { "code_challenge", "ch-_1" },
        { "code_challenge_method", "S256" },
    };
    // queryItemValue gives the first match and says nothing of further items, so the count is what
    // catches an extra or repeated one.
    EXPECT_EQ(items.queryItems().size(), static_cast<qsizetype>(std::size(expected)));
    for (const auto &[name, value] : expected) {
        EXPECT_EQ(items.queryItemValue(QString::fromLatin1(name), QUrl::FullyDecoded),
                  QString::fromLatin1(value))
            << name;
    }
}
