// SPDX-License-Identifier: MIT
#include "service/twitter/OAuth.h"

#include <QByteArray>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <malloc.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace {

// Checks the signed request addresses of OAuth 1.0 by computing each signature a second time from
// the finished URL. The helpers split the query into pairs that stay escaped, rebuild the signed
// text from them and run HMAC-SHA1 with the same secrets. Because nonce and timestamp are read
// back from the URL, the test needs no fixed clock or random source. The other tests check that
// nonces differ and that many calls leave the heap as it was.
const std::string ConsumerKey = "ckey0123456789abcdefgh";
const std::string ConsumerSecret = "csecret0123456789abcdefghijklmnopqrstuvw";
const std::string Endpoint = "http://127.0.0.1:8080/1/statuses/home_timeline.xml";

std::string Escape(const std::string &text)
{
    // Leaves letters, digits, '-', '.', '_' and '~' alone and writes the rest as upper-case hex,
    // which is the escaping OAuth 1.0 signs with. Any other form would change the signature.
    return QUrl::toPercentEncoding(QByteArray::fromStdString(text)).toStdString();
}

// The query's pairs as they appear in the URL, still escaped.
std::vector<std::pair<std::string, std::string>> QueryPairs(const std::string &url)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    // Needs a URL with a '?': without one, find gives npos, adding 1 wraps to 0, and the whole URL
    // would be read as the query.
    const std::string query = url.substr(url.find('?') + 1);
    for (const QByteArray &item : QByteArray::fromStdString(query).split('&')) {
        const qsizetype equals = item.indexOf('=');
        // Only the first '=' parts name and value; any later one stays in the value.
        pairs.emplace_back(item.left(equals).toStdString(), item.mid(equals + 1).toStdString());
    }
    return pairs;
}

// Gives the first match. The text for a missing name has angle brackets, which would be escaped in
// a URL, so it cannot be mistaken for a value, and an empty value stays distinct from none.
std::string Find(
    const std::vector<std::pair<std::string, std::string>> &pairs, const std::string &name)
{
    for (const auto &[key, value] : pairs) {
        if (key == name)
            return value;
    }
    return "<absent>";
}

// An HMAC-SHA1 signature computed here from the URL alone, the way a server checks it.
std::string ExpectedSignature(const std::string &url, const std::string &tokenSecret)
{
    auto pairs = QueryPairs(url);
    // The signature cannot cover itself, so it has to go before the remaining pairs are joined.
    pairs.erase(std::remove_if(pairs.begin(), pairs.end(),
                    [](const auto &p) { return p.first == "oauth_signature"; }),
        pairs.end());
    // Pairs sort by name and then by value, in their escaped form, as the signing rules ask. The
    // order in the URL is thus free.
    std::sort(pairs.begin(), pairs.end());
    std::string normalized;
    for (const auto &[name, value] : pairs)
        normalized += (normalized.empty() ? "" : "&") + name + "=" + value;
    // The joined pairs are escaped a second time here: a space already written as %20 becomes
    // %2520, and the '=' between name and value becomes %3D.
    const std::string base
        = "GET&" + Escape(url.substr(0, url.find('?'))) + "&" + Escape(normalized);
    // The '&' stays even when there is no token secret, so the key then ends in it.
    const std::string key = Escape(ConsumerSecret) + "&" + Escape(tokenSecret);
    // Large enough for any digest OpenSSL has; HMAC sets the length actually used, 20 bytes for
    // SHA-1.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()),
        reinterpret_cast<const unsigned char *>(base.data()), base.size(), digest, &length);
    return QByteArray(reinterpret_cast<const char *>(digest), length).toBase64().toStdString();
}

// Undoes the escaping of the signature, whose Base64 text can hold '+' and '/' and, for 20 bytes,
// ends in '='.
std::string Unescape(const std::string &text)
{
    return QByteArray::fromPercentEncoding(QByteArray::fromStdString(text)).toStdString();
}

TEST(OAuthTest, SignsWithAndWithoutTokenPair)
{
    const struct
    {
        const char *m_pName;
        std::vector<std::string> m_params;
        // Null means that no token is sent, so the parameter must be missing from the URL and not
        // merely empty.
        const char *m_pToken;
        const char *m_pTokenSecret;
    } cases[] = {
        { "no token, no parameters", {}, nullptr, nullptr },
        { "token pair", {}, "12345-tokentoken", "tokensecret" },
        { "since_id", { "since_id=123456789012345678" }, "12345-tokentoken", "tokensecret" },
        { "value needing escapes", { "q=a b&c=日本語~._-" }, "t", "s" },
        { "verifier without token secret", { "oauth_verifier=0123456" }, "reqtoken", nullptr },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.m_pName);
        const QString signedUrl = MakeSignedUrl(
            ConsumerKey, ConsumerSecret, Endpoint, c.m_params, c.m_pToken, c.m_pTokenSecret);
        const std::string url = signedUrl.toStdString();
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // check. It also makes certain of the '?' that the helpers split at.
        ASSERT_EQ(url.rfind(Endpoint + "?", 0), 0u);
        // The row with Japanese text has to arrive as escaped bytes; no character outside ASCII
        // may be left in the URL.
        for (const QChar unit : signedUrl)
            EXPECT_LT(unit.unicode(), 0x80);

        const auto pairs = QueryPairs(url);
        EXPECT_EQ(Find(pairs, "oauth_consumer_key"), ConsumerKey);
        EXPECT_EQ(Find(pairs, "oauth_signature_method"), "HMAC-SHA1");
        EXPECT_EQ(Find(pairs, "oauth_version"), "1.0");
        EXPECT_NE(Find(pairs, "oauth_nonce"), "<absent>");
        EXPECT_NE(Find(pairs, "oauth_timestamp"), "<absent>");
        EXPECT_EQ(Find(pairs, "oauth_token"), c.m_pToken ? c.m_pToken : "<absent>");
        for (const std::string &param : c.m_params) {
            const std::string name = param.substr(0, param.find('='));
            // Compared in escaped form, because the pairs are kept as they stand in the URL. The
            // space in 'a b' must be %20, as a '+' would not match.
            EXPECT_EQ(Find(pairs, name), Escape(param.substr(param.find('=') + 1)));
        }
        // A missing token secret signs like an empty one.
        EXPECT_EQ(Unescape(Find(pairs, "oauth_signature")),
            ExpectedSignature(url, c.m_pTokenSecret ? c.m_pTokenSecret : ""));
    }
}

// Two calls within one second share their timestamp, so the nonce alone has to make the requests
// differ.
TEST(OAuthTest, EachCallDrawsAFreshNonce)
{
    const QString first = MakeSignedUrl(ConsumerKey, ConsumerSecret, Endpoint, "t", "s");
    const QString second = MakeSignedUrl(ConsumerKey, ConsumerSecret, Endpoint, "t", "s");
    EXPECT_NE(Find(QueryPairs(first.toStdString()), "oauth_nonce"),
        Find(QueryPairs(second.toStdString()), "oauth_nonce"));
}

// Everything the library adds to the array or returns must be freed again. (The sanitizer
// build's leak check covers this there; glibc's counters do here.)
TEST(OAuthTest, ManyCallsDoNotGrowTheHeap)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator keeps its own books";
#else
    // One value needs no escaping and the other does, so both ways through the signing are
    // repeated.
    const std::vector<std::string> params = { "since_id=123456789012345678", "q=日本 語" };
    const auto sign = [&] {
        return MakeSignedUrl(ConsumerKey, ConsumerSecret, Endpoint, params, "token", "secret");
    };
    // Lets allocations made once and then kept, such as the library's own tables, happen before
    // the first reading, or they would count as growth.
    for (int i = 0; i < 100; ++i)
        sign();
    // The bytes malloc has handed out and not yet got back, so memory freed but still held by the
    // allocator does not count.
    const std::size_t before = mallinfo2().uordblks;
    // With 20000 calls the allowance of 65536 bytes comes to about three bytes a call, too little
    // to hide a lost string.
    for (int i = 0; i < 20000; ++i)
        sign();
    const std::size_t after = mallinfo2().uordblks;
    // A leak of even one small string per call would add well over a megabyte.
    EXPECT_LT(after, before + 64 * 1024);
#endif
}

} // namespace
