// SPDX-License-Identifier: MIT
#include "service/twitter/ListReader.h"

#include "platform/Utf8.h"
#include "service/HttpClient.h"
#include "service/twitter/Endpoints.h"
#include "service/twitter/OAuth.h"
#include "service/twitter/XmlParser.h"
#include "settings/AppConfig.h"

// Fetches an account's lists as XML and reads them into id and name pairs. FetchLists signs the
// address, downloads the body under a size limit and passes it to ReadLists, which works on the
// text alone and needs no network.
std::optional<CListItems> ReadLists(const QString &document)
{
    CXmlParser parser;
    if (!parser.Load(document))
        return std::nullopt;
    const CXmlParser *outer = parser.FindChild(QStringLiteral("lists_list"));
    if (outer == nullptr)
        return std::nullopt;
    const CXmlParser *inner = outer->FindChild(QStringLiteral("lists"));
    // Both wrapper elements must be there; an inner one without children gives an empty result
    // instead of nothing.
    if (inner == nullptr)
        return std::nullopt;
    CListItems lists;
    for (const auto &child : inner->m_children) {
        if (child->GetName() != QLatin1String("list"))
            continue;
        CListItem item;
        item.m_strId = child->GetChildText(QStringLiteral("id"));
        item.m_strName = child->GetChildText(QStringLiteral("name"));
        // Incomplete entries are skipped before the count, so they use up none of MaxLists.
        if (item.m_strId.isEmpty() || item.m_strName.isEmpty())
            continue;
        lists.append(item);
        if (lists.size() == MaxLists)
            break;
    }
    return lists;
}

std::optional<CListItems> FetchLists(const std::atomic<bool> &stop, const CAppConfig &config,
                                     const std::string &screenName, const std::string &token,
                                     const std::string &tokenSecret)
{
    const std::string url = Endpoints::Lists(config.GetRestBase(), screenName);
    // The signature covers this exact URL, so the signed result is requested as it stands.
    const QString signedUrl = MakeSignedUrl(config.GetConsumerKey(), config.GetConsumerSecret(),
                                            url, token.c_str(), tokenSecret.c_str());
    std::string body;
    if (!FetchUrl(signedUrl, body, &stop, MaxListsBytes))
        return std::nullopt;
    return ReadLists(Utf8ToWide(body));
}
