// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <string>
#include <vector>

// Makes the signing library's first call, which sets up its crypto without a lock. Call once
// at start-up, before any thread signs.
void InitOAuthLibrary();

// Returns url + "?" + the parameters and the OAuth 1.0 protocol parameters with an HMAC-SHA1
// signature for a GET. Each parameter is "name=value" with the value not escaped. A null token
// and token secret sign with the consumer credentials alone.
QString MakeSignedUrl(const std::string &consumerKey, const std::string &consumerSecret,
    const std::string &url, const std::vector<std::string> &params, const char *token,
    const char *tokenSecret);
QString MakeSignedUrl(const std::string &consumerKey, const std::string &consumerSecret,
    const std::string &url, const char *token, const char *tokenSecret);
