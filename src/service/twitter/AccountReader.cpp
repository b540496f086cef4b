// SPDX-License-Identifier: MIT
#include "service/twitter/AccountReader.h"

#include "service/twitter/XmlParser.h"

// Loads the answer into an XML tree and takes the name from it, with one empty result for every
// failure.
QString ReadAccountScreenName(const QString &document)
{
    CXmlParser parser;
    if (!parser.Load(document))
        return QString();
    const CXmlParser *user = parser.FindChild(QStringLiteral("user"));
    return user != nullptr ? user->GetChildText(QStringLiteral("screen_name")) : QString();
}
