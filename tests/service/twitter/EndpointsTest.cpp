// SPDX-License-Identifier: MIT
#include "service/twitter/Endpoints.h"
#include "settings/AppConfig.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Every endpoint of one configuration, as the program requests it.
struct CEndpointCase
{
    const char *m_pName;
    const char *m_pApiBase;
    // An empty version adds no segment at all, not an empty one that would leave two slashes in a
    // row.
    const char *m_pVersion;
    std::string m_strRequestToken;
    std::string m_strAuthorize;
    std::string m_strAccessToken;
    std::string m_strVerifyCredentials;
    std::string m_strHome;
    std::string m_strMentions;
    std::string m_strLists;
    std::string m_strListStatuses;
};

TEST(EndpointsTest, BaseAndVersionSegmentGiveEveryUrl)
{
    const CEndpointCase cases[] = {
        { "the original service: host only, segment 1", "http://api.example.test", "1",
            "http://api.example.test/oauth/request_token",
            "http://api.example.test/oauth/authorize?oauth_token=rt",
            "http://api.example.test/oauth/access_token",
            "http://api.example.test/1/account/verify_credentials.xml",
            "http://api.example.test/1/statuses/home_timeline.xml",
            "http://api.example.test/1/statuses/mentions.xml",
            "http://api.example.test/1/hanako/lists.xml",
            "http://api.example.test/1/hanako/lists/42/statuses.xml" },
        { "GNU social: path /api, no segment", "https://example.social/api/", "",
            "https://example.social/api/oauth/request_token",
            "https://example.social/api/oauth/authorize?oauth_token=rt",
            "https://example.social/api/oauth/access_token",
            "https://example.social/api/account/verify_credentials.xml",
            "https://example.social/api/statuses/home_timeline.xml",
            "https://example.social/api/statuses/mentions.xml",
            "https://example.social/api/hanako/lists.xml",
            "https://example.social/api/hanako/lists/42/statuses.xml" },
        { "port, deeper path and another segment", "http://127.0.0.1:8080/gs/api", "1.1",
            "http://127.0.0.1:8080/gs/api/oauth/request_token",
            "http://127.0.0.1:8080/gs/api/oauth/authorize?oauth_token=rt",
            "http://127.0.0.1:8080/gs/api/oauth/access_token",
            "http://127.0.0.1:8080/gs/api/1.1/account/verify_credentials.xml",
            "http://127.0.0.1:8080/gs/api/1.1/statuses/home_timeline.xml",
            "http://127.0.0.1:8080/gs/api/1.1/statuses/mentions.xml",
            "http://127.0.0.1:8080/gs/api/1.1/hanako/lists.xml",
            "http://127.0.0.1:8080/gs/api/1.1/hanako/lists/42/statuses.xml" },
    };
    for (const CEndpointCase &c : cases) {
        // Adds the row's name to each failure below, as the comparisons themselves do not say
        // which configuration was in use.
        SCOPED_TRACE(c.m_pName);
        CAppConfig config;
        // The addresses come from what the configuration makes of its input, not from the raw
        // texts of the row, so a refused base must end the test here.
        ASSERT_TRUE(config.Assign(c.m_pApiBase, c.m_pVersion, "key", "secret"));
        // Two bases are needed: the three OAuth endpoints build on the plain one, the others on
        // the one with the version segment.
        const std::string &api = config.GetApiBase();
        const std::string rest = config.GetRestBase();
        EXPECT_EQ(Endpoints::RequestToken(api), c.m_strRequestToken);
        EXPECT_EQ(Endpoints::Authorize(api, "rt"), c.m_strAuthorize);
        EXPECT_EQ(Endpoints::AccessToken(api), c.m_strAccessToken);
        EXPECT_EQ(Endpoints::VerifyCredentials(rest), c.m_strVerifyCredentials);
        EXPECT_EQ(Endpoints::HomeTimeline(rest), c.m_strHome);
        EXPECT_EQ(Endpoints::Mentions(rest), c.m_strMentions);
        EXPECT_EQ(Endpoints::Lists(rest, "hanako"), c.m_strLists);
        // The list's owner and its id are separate path segments, so hanako and 42 give
        // hanako/lists/42/statuses.xml.
        EXPECT_EQ(Endpoints::ListStatuses(rest, "hanako", "42"), c.m_strListStatuses);
    }
}

// Where a browser finds a status that does not name its page.
TEST(EndpointsTest, StatusPageFollowsTheKindOfServer)
{
    const struct
    {
        const char *name;
        const char *apiBase;
        // Tells the two kinds of server apart in these rows. With a version the page is the
        // sender's name, status and the id; with an empty one it is notice and the id, put where
        // the base's last segment /api was, so /gs/api becomes /gs/notice/9.
        const char *version;
        // Empty in the row for a site's folder, because a notice is found by its id alone.
        const char *screenName;
        const char *id;
        // In the last row a slash becomes %2F, so the dots between two of them cannot act as a
        // step up the path. The '?' and '#' become %3F and %23 and cannot begin a query or a
        // fragment.
        std::string page;
    } cases[] = {
        { "the original service: the sender's name and the id", "http://api.example.test", "1",
          "hanako", "123", "http://api.example.test/hanako/status/123" },
        { "GNU social: the notice under the site, not under /api", "https://example.social/api/",
          "", "hanako", "123", "https://example.social/notice/123" },
        { "GNU social in a folder of its site", "http://127.0.0.1:8080/gs/api", "", "", "9",
          "http://127.0.0.1:8080/gs/notice/9" },
        { "a name and an id from the server cannot leave their segments", "http://api.example.test",
          "1", "a b/../c", "1?x#y", "http://api.example.test/a%20b%2F..%2Fc/status/1%3Fx%23y" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        CAppConfig config;
        ASSERT_TRUE(config.Assign(c.apiBase, c.version, "key", "secret"));
        // Takes the base without the version segment, since a page for the browser lies outside
        // the REST paths; the version is passed on its own.
        EXPECT_EQ(Endpoints::StatusPage(config.GetApiBase(), config.GetApiVersion(), c.screenName,
                                        c.id),
                  c.page);
    }
}

} // namespace
