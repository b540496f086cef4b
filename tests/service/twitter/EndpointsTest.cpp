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
        SCOPED_TRACE(c.m_pName);
        CAppConfig config;
        ASSERT_TRUE(config.Assign(c.m_pApiBase, c.m_pVersion, "key", "secret"));
        const std::string &api = config.GetApiBase();
        const std::string rest = config.GetRestBase();
        EXPECT_EQ(Endpoints::RequestToken(api), c.m_strRequestToken);
        EXPECT_EQ(Endpoints::Authorize(api, "rt"), c.m_strAuthorize);
        EXPECT_EQ(Endpoints::AccessToken(api), c.m_strAccessToken);
        EXPECT_EQ(Endpoints::VerifyCredentials(rest), c.m_strVerifyCredentials);
        EXPECT_EQ(Endpoints::HomeTimeline(rest), c.m_strHome);
        EXPECT_EQ(Endpoints::Mentions(rest), c.m_strMentions);
        EXPECT_EQ(Endpoints::Lists(rest, "hanako"), c.m_strLists);
        EXPECT_EQ(Endpoints::ListStatuses(rest, "hanako", "42"), c.m_strListStatuses);
    }
}

} // namespace
