// SPDX-License-Identifier: MIT
#include "service/HttpClient.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Compares the whole string EscapeUrl returns, so a row fixes what must pass through as well as
// what is escaped. Escaping starts at the first slash or question mark after the host, and an
// escape already present stays as it is.
TEST(EscapeUrlTest, Table)
{
    const struct
    {
        const char *name;
        std::string url;
        // Escaping goes byte by byte with upper-case hex digits: the three UTF-8 bytes E3 81 82
        // become %E3%81%82.
        std::string expected;
    } cases[] = {
        { "a plain URL stays", "http://h.example:8080/a/b.png?x=1&y=%20#top",
          "http://h.example:8080/a/b.png?x=1&y=%20#top" },
        { "space in path and query", "http://h/a b.png?q=x y", "http://h/a%20b.png?q=x%20y" },
        { "controls, non-ASCII and the excluded marks", "http://h/\t\x7F\xE3\x81\x82\"<>\\^`{|}",
          "http://h/%09%7F%E3%81%82%22%3C%3E%5C%5E%60%7B%7C%7D" },
        { "an escape already there is not escaped again", "http://h/a%20b", "http://h/a%20b" },
        { "scheme and host are left alone", "http://h\xC3\xA9 x", "http://h\xC3\xA9 x" },
        { "query straight after the host", "http://h?q=a b", "http://h?q=a%20b" },
        { "no scheme: the path starts at the first slash", "h/a b", "h/a%20b" },
        { "empty", "", "" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(EscapeUrl(c.url), c.expected) << c.name;
}

} // namespace
