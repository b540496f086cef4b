// SPDX-License-Identifier: MIT
#include "service/twitter/OAuth.h"

#include <oauth.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

// liboauth grows and frees the array with the C allocator and ends the process when it runs
// out; the copies handed to it follow the same rules.
char *CopyForLibrary(const std::string &text)
{
    char *copy = static_cast<char *>(std::malloc(text.size() + 1));
    if (!copy)
        std::abort();
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

} // namespace

void InitOAuthLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] { std::free(oauth_gen_nonce()); });
}

QString MakeSignedUrl(const std::string &consumerKey, const std::string &consumerSecret,
    const std::string &url, const std::vector<std::string> &params, const char *token,
    const char *tokenSecret)
{
    // Cheap after the first time; keeps a signer that runs before start-up's call safe too.
    InitOAuthLibrary();
    int count = static_cast<int>(params.size()) + 1;
    auto **array = static_cast<char **>(std::malloc(sizeof(char *) * count));
    if (!array)
        std::abort();
    array[0] = CopyForLibrary(url);
    for (std::size_t i = 0; i < params.size(); ++i)
        array[i + 1] = CopyForLibrary(params[i]);

    oauth_sign_array2_process(&count, &array, nullptr, OA_HMAC, "GET", consumerKey.c_str(),
        consumerSecret.c_str(), token, tokenSecret);
    char *serialized = oauth_serialize_url(count, 0, array);
    const QString result = QString::fromLatin1(serialized);

    std::free(serialized);
    for (int i = 0; i < count; ++i)
        std::free(array[i]);
    std::free(array);
    return result;
}

QString MakeSignedUrl(const std::string &consumerKey, const std::string &consumerSecret,
    const std::string &url, const char *token, const char *tokenSecret)
{
    return MakeSignedUrl(consumerKey, consumerSecret, url, {}, token, tokenSecret);
}
