/*
 * Runs ReadAccountScreenName over a table of documents, two from fixture files and three written
 * inline, and compares the name it returns. Only the account document may give a name; the others,
 * including a name that is cut off before its end tag, must give an empty string.
 */
#include "twitter/AccountReader.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

QString ReadFixture(const char *name)
{
    QFile file(QStringLiteral(CORVANE_TEST_DATA "/xml/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

TEST(AccountReaderTest, ScreenNameOfTheRootUserOnly)
{
    const struct
    {
        const char *name;
        QString document;
        QString screenName;
    } cases[] = {
        { "a GNU social account with its latest status and undeclared prefixes",
          ReadFixture("verify-credentials.xml"), QStringLiteral("corvane_demo") },
        { "an error document", ReadFixture("error.xml"), QString() },
        { "a status is not an account",
          QStringLiteral("<status><user><screen_name>x</screen_name></user></status>"), QString() },
        { "plain text of a 404", QStringLiteral("No such user."), QString() },
        { "cut short before the name's end",
          QStringLiteral("<user><id>1</id><screen_name>corv"), QString() },
    };
    for (const auto &c : cases) {
        // Four of the five cases expect an empty name, so a fixture that ReadFixture could not
        // open would otherwise pass unnoticed.
        ASSERT_FALSE(c.document.isEmpty()) << c.name;
        EXPECT_EQ(ReadAccountScreenName(c.document), c.screenName) << c.name;
    }
}

} // namespace
