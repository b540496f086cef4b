// SPDX-License-Identifier: MIT
#include "service/twitter/AccountReader.h"
#include "TestData.h"

#include <gtest/gtest.h>

namespace {

// Checks that the screen name is taken from an account document only when user is the root
// element, so a status that contains a user gives none. Error documents, plain text and a document
// that breaks off inside the name all give an empty string, never a part such as corv.
TEST(AccountReaderTest, ScreenNameOfTheRootUserOnly)
{
    const struct
    {
        const char *name;
        QString document;
        QString screenName;
    } cases[] = {
        { "a GNU social account with its latest status and undeclared prefixes",
            ReadTestData(QStringLiteral("xml/verify-credentials.xml")),
            QStringLiteral("corvane_demo") },
        { "an error document", ReadTestData(QStringLiteral("xml/error.xml")), QString() },
        { "a status is not an account",
            QStringLiteral("<status><user><screen_name>x</screen_name></user></status>"),
            QString() },
        { "plain text of a 404", QStringLiteral("No such user."), QString() },
        { "cut short before the name's end", QStringLiteral("<user><id>1</id><screen_name>corv"),
            QString() },
    };
    for (const auto &c : cases) {
        // An empty document would satisfy the rows that expect no name, so a fixture without
        // content has to stop the test.
        ASSERT_FALSE(c.document.isEmpty()) << c.name;
        EXPECT_EQ(ReadAccountScreenName(c.document), c.screenName) << c.name;
    }
}

} // namespace
