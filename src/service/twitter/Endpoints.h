// SPDX-License-Identifier: MIT
#pragma once

#include "service/PercentEncode.h"

#include <string>
#include <string_view>

// Every request the program sends to the service. The OAuth paths lie under the API base
// ("scheme://host[:port][/path]", no trailing '/'), the others under the REST base (the API base
// and its version segment, CAppConfig::GetRestBase). The results are endpoint URLs to sign: no
// query.
namespace Endpoints {

// Path segments come from the service's answers; anything but the unreserved characters is
// escaped so that a segment can never change the endpoint.
inline std::string EscapeSegment(std::string_view segment)
{
    return PercentEncode(segment, [](unsigned char byte) {
        return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z')
            || (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_'
            || byte == '~';
    });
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

// The signed-in account, for servers whose access token answer does not name it.
inline std::string VerifyCredentials(std::string_view restBase)
{
    return std::string(restBase) + "/account/verify_credentials.xml";
}

inline std::string Lists(std::string_view restBase, std::string_view screenName)
{
    return std::string(restBase) + "/" + EscapeSegment(screenName) + "/lists.xml";
}

// The timelines take "since_id=<id>" as their parameter once a newest id is known.
inline std::string HomeTimeline(std::string_view restBase)
{
    return std::string(restBase) + "/statuses/home_timeline.xml";
}

inline std::string Mentions(std::string_view restBase)
{
    return std::string(restBase) + "/statuses/mentions.xml";
}

inline std::string ListStatuses(
    std::string_view restBase, std::string_view screenName, std::string_view listId)
{
    return std::string(restBase) + "/" + EscapeSegment(screenName) + "/lists/"
        + EscapeSegment(listId) + "/statuses.xml";
}

// The status's page for a browser, where the status does not name one: GNU social (REST paths
// without a version segment, under <site>/api) at <site>/notice/<id>, the original service at
// /<screen_name>/status/<id> of its address. Not an endpoint: nothing is signed or sent.
inline std::string StatusPage(std::string_view apiBase, std::string_view apiVersion,
    std::string_view screenName, std::string_view id)
{
    if (apiVersion.empty()) {
        std::string_view site = apiBase;
        if (site.ends_with("/api"))
            site.remove_suffix(4);
        return std::string(site) + "/notice/" + EscapeSegment(id);
    }
    return std::string(apiBase) + "/" + EscapeSegment(screenName) + "/status/" + EscapeSegment(id);
}

} // namespace Endpoints
