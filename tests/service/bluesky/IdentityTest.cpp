// SPDX-License-Identifier: MIT
#include "service/bluesky/Identity.h"
#include "TestData.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {

// Checks the steps that lead from what a user types as a Bluesky account to the server holding it:
// the handle is cleaned up, a DID is turned into the address of its document, and the parsed
// document is read for the PDS. Each test calls one free function over a table of cases, so a
// fault shows in the step that causes it. Only the document cases need files, which are loaded as
// text and parsed to a JSON object first.
TEST(IdentityTest, TheHandleIsSentWithoutItsAtSignAndInLowerCase)
{
    const struct
    {
        const char *typed;
        // Blanks around the text go before the sign is looked for, otherwise the sign in the third
        // row would not be in front. A lone sign or blanks alone give an empty handle.
        const char *sent;
    } cases[] = {
        { "alice.bsky.social", "alice.bsky.social" },
        { "@alice.example.com", "alice.example.com" },
        { "  @Alice.Example.COM \t", "alice.example.com" },
        // Only the one sign people write in front.
        { "@@alice.example.com", "@alice.example.com" },
        { "@", "" },
        { "   ", "" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(HandleOf(QString::fromUtf8(c.typed)), QString::fromUtf8(c.sent)) << c.typed;
}

TEST(IdentityTest, TheDocumentOfADidIsReadWhereItsMethodKeepsIt)
{
    // The directory's base is an argument, so a plc address is this base, a slash and the whole
    // DID. The did:web rows expect nothing of it, because their host stands in the DID.
    const std::string plc = "http://127.0.0.1:8123";
    const struct
    {
        const char *name;
        const char *did;
        // Empty where the DID leads to no document. In a did:web, %3A is the port's colon, so
        // localhost%3A8443 gives localhost:8443, while a plain colon parts path segments, and a
        // path takes the place of /.well-known.
        const char *url;
    } cases[] = {
        { "plc from the directory", "did:plc:ewvi7nxzyoun6zhxrhs64oiz",
            "http://127.0.0.1:8123/did:plc:ewvi7nxzyoun6zhxrhs64oiz" },
        { "web from the host", "did:web:alice.example.com",
            "https://alice.example.com/.well-known/did.json" },
        { "web with a port", "did:web:localhost%3A8443",
            "https://localhost:8443/.well-known/did.json" },
        { "web with a path", "did:web:example.com:user:alice",
            "https://example.com/user/alice/did.json" },
        { "web without a host", "did:web:", "" },
        { "another method", "did:key:z6MkhaXgBZDvotDkL5257faiztiGiC2QtKLGpbnnEGta2doK", "" },
        { "no DID", "alice.example.com", "" },
    };
    for (const auto &c : cases)
        EXPECT_EQ(DidDocumentUrl(QString::fromLatin1(c.did), plc), QString::fromLatin1(c.url))
            << c.name;
}

TEST(IdentityTest, ADidDocumentGivesThePdsOnlyForAHandleItNames)
{
    using Result = CDidDocumentRead::Result;
    const struct
    {
        const char *name;
        const char *file;
        const char *did;
        const char *handle;
        Result result;
        // Filled for HandleNotClaimed as well and empty just for BadDocument, so a caller has to
        // look at the result: an address alone does not show that the DID owns the handle.
        const char *pds;
    } cases[] = {
        { "did:plc, the service by its fragment", "did/plc.json",
            "did:plc:ewvi7nxzyoun6zhxrhs64oiz", "atproto.com", Result::Read,
            "https://enoki.us-east.host.bsky.network" },
        { "did:web, the service by its full id", "did/web.json", "did:web:alice.example.com",
            "alice.example.com", Result::Read, "https://pds.example.com" },
        { "a handle compares in any case", "did/web.json", "did:web:alice.example.com",
            "Alice.Example.com", Result::Read, "https://pds.example.com" },
        { "a handle the document does not name", "did/plc.json", "did:plc:ewvi7nxzyoun6zhxrhs64oiz",
            "mallory.example.com", Result::HandleNotClaimed,
            "https://enoki.us-east.host.bsky.network" },
        { "a URL that is not at:// names no handle", "did/web.json", "did:web:alice.example.com",
            "alice.example.com/profile", Result::HandleNotClaimed, "https://pds.example.com" },
        { "another DID's document", "did/plc.json", "did:plc:aaaaaaaaaaaaaaaaaaaaaaaa",
            "atproto.com", Result::BadDocument, "" },
        { "no #atproto_pds", "did/no-pds.json", "did:plc:ewvi7nxzyoun6zhxrhs64oiz", "atproto.com",
            Result::BadDocument, "" },
        { "a PDS that is no web address", "did/pds-not-a-url.json",
            "did:plc:ewvi7nxzyoun6zhxrhs64oiz", "atproto.com", Result::BadDocument, "" },
    };
    for (const auto &c : cases) {
        const QString text = ReadTestData(QString::fromLatin1(c.file));
        // Empty text would parse to an empty object, which could pass for one of the BadDocument
        // rows without its file ever being read.
        ASSERT_FALSE(text.isEmpty()) << c.file;
        const CDidDocumentRead read
            = ReadDidDocument(QJsonDocument::fromJson(text.toUtf8()).object(),
                QString::fromLatin1(c.did), QString::fromLatin1(c.handle));
        EXPECT_EQ(read.m_nResult, c.result) << c.name;
        EXPECT_EQ(read.m_strPds, c.pds) << c.name;
    }
}

} // namespace
