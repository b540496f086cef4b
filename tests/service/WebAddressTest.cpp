// SPDX-License-Identifier: MIT
#include "service/PostText.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// Only what a browser should be handed from a server's answer comes through.
TEST(WebAddressTest, KeepsOnlyHttpAndHttpsAddresses)
{
    const struct
    {
        const char *name;
        QString address;
        QString kept;
    } cases[] = {
        { "https", u"https://social.example/@bob/1"_qs, u"https://social.example/@bob/1"_qs },
        { "http with a port and a query", u"http://127.0.0.1:8080/notice/9?x=1"_qs,
          u"http://127.0.0.1:8080/notice/9?x=1"_qs },
        { "the scheme in capitals", u"HTTPS://social.example/a"_qs, u"https://social.example/a"_qs },
        { "a space: not an address a server would send", u"https://social.example/a b"_qs,
          QString() },
        { "empty", QString(), QString() },
        { "a script", u"javascript:alert(1)"_qs, QString() },
        { "a local file", u"file:///etc/passwd"_qs, QString() },
        { "another program's scheme", u"tag:social.example,2026:objectId=2"_qs, QString() },
        { "a relative path", u"/notice/9"_qs, QString() },
        { "no host", u"https:///notice/9"_qs, QString() },
        { "not an address at all", u"https://exa mple.com/"_qs, QString() },
    };
    // EXPECT_EQ lets the remaining rows run after a mismatch, and c.name tells which row failed. A
    // null and an empty QString compare equal, so either passes for a refused address.
    for (const auto &c : cases)
        EXPECT_EQ(WebAddress(c.address), c.kept) << c.name;
}

} // namespace
