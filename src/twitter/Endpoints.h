#pragma once

#include <string>
#include <string_view>

// Every request the program sends to the service, built on the configured API base URL
// ("scheme://host[:port]", no trailing '/'). The results are endpoint URLs to sign: no query.
namespace Endpoints {

// Path segments come from the service's answers; anything but the unreserved characters is
// escaped so that a segment can never change the endpoint.
inline std::string EscapeSegment(std::string_view segment)
{
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string escaped;
    escaped.reserve(segment.size());
    for (const char c : segment) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z')
            || (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_'
            || byte == '~') {
            escaped += c;
        } else {
            escaped += '%';
            escaped += Hex[byte >> 4];
            escaped += Hex[byte & 0x0F];
        }
    }
    return escaped;
}

inline std::string RequestToken(std::string_view apiBase)
{
    return std::string(apiBase) + "/oauth/request_token";
}

// Opened in the browser, not signed.
inline std::string Authorize(std::string_view apiBase, std::string_view requestToken)
{
    return std::string(apiBase) + "/oauth/authorize?oauth_token=" + EscapeSegment(requestToken);
}

// Signed with the request token pair and the parameter "oauth_verifier=<PIN>".
inline std::string AccessToken(std::string_view apiBase)
{
    return std::string(apiBase) + "/oauth/access_token";
}

inline std::string Lists(std::string_view apiBase, std::string_view screenName)
{
    return std::string(apiBase) + "/1/" + EscapeSegment(screenName) + "/lists.xml";
}

// The timelines take "since_id=<id>" as their parameter once a newest id is known.
inline std::string HomeTimeline(std::string_view apiBase)
{
    return std::string(apiBase) + "/1/statuses/home_timeline.xml";
}

inline std::string Mentions(std::string_view apiBase)
{
    return std::string(apiBase) + "/1/statuses/mentions.xml";
}

inline std::string ListStatuses(
    std::string_view apiBase, std::string_view screenName, std::string_view listId)
{
    return std::string(apiBase) + "/1/" + EscapeSegment(screenName) + "/lists/"
        + EscapeSegment(listId) + "/statuses.xml";
}

} // namespace Endpoints
