// SPDX-License-Identifier: MIT
#include "service/twitter/ParamMap.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// One row of the table. body goes to ParseQueryString and expected is the whole map afterwards, so
// an extra entry fails a row just as a missing one does.
struct ParseCase
{
    const char *name;
    std::string body;
    Pairs expected; // in iteration order
};

const ParseCase ParseCases[] = {
    { "token answer iterates by name",
      "oauth_token=T&oauth_token_secret=S&oauth_callback_confirmed=true",
      { { "oauth_callback_confirmed", "true" }, { "oauth_token", "T" },
        { "oauth_token_secret", "S" } } },
    { "repeated name keeps first value", "a=1&a=2", { { "a", "1" } } },
    { "trailing segment without equals dropped", "a=1&b", { { "a", "1" } } },
    { "empty value kept", "a=1&b=", { { "a", "1" }, { "b", "" } } },
    { "leading segment without equals joins the key", "x&a=1", { { "x&a", "1" } } },
    { "empty key", "=v", { { "", "v" } } },
    { "value may hold equals", "a=b=c", { { "a", "b=c" } } },
    { "empty text", "", {} },
    { "no percent decoding", "a=%41", { { "a", "%41" } } },
    { "no trimming", " a = 1 ", { { " a ", " 1 " } } },
    { "names compare by byte", "b=2&B=1&a=3", { { "B", "1" }, { "a", "3" }, { "b", "2" } } },
};

} // namespace

TEST(ParamMapTest, ParseQueryStringCases)
{
    for (const ParseCase &testCase : ParseCases) {
        SCOPED_TRACE(testCase.name);
        // The map starts with an entry no row expects, so a row also fails if ParseQueryString
        // adds to the old contents instead of replacing them. The "empty text" row has to end with
        // an empty map.
        CParamMap map { { "stale", "value" } };
        ParseQueryString(map, testCase.body);
        // As a vector the comparison covers order too: "b=2&B=1&a=3" must come out as B, a, b,
        // because 'B' is 0x42 and 'a' is 0x61.
        const Pairs actual(map.begin(), map.end());
        EXPECT_EQ(actual, testCase.expected);
    }
}

TEST(ParamMapTest, GetParamGivesEmptyForMissingName)
{
    CParamMap map;
    // The first value is a percent escape kept as typed; the second holds the same three UTF-8
    // bytes raw, which GetParamWide turns into one character.
    ParseQueryString(map, "screen_name=%E5%A4%AA&name=\xE5\xA4\xAA");
    EXPECT_EQ(GetParam(map, "screen_name"), "%E5%A4%AA");
    EXPECT_EQ(GetParam(map, "oauth_token"), "");
    EXPECT_EQ(GetParamWide(map, "name"), QStringLiteral("太"));
    EXPECT_TRUE(GetParamWide(map, "oauth_token").isEmpty());
}
