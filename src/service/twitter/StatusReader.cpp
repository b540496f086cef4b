// SPDX-License-Identifier: MIT
#include "service/twitter/StatusReader.h"

#include "service/PostText.h"
#include "service/twitter/TweetText.h"
#include "service/twitter/XmlParser.h"

#include <algorithm>
#include <vector>

namespace {

// An error document (<hash><error>...</error></hash>) says why a request was refused.
QString DescribeOtherAnswer(const CXmlParser &parser)
{
    for (const auto &root : parser.m_children) {
        if (root->GetName().isEmpty())
            continue;
        QString description =
            QStringLiteral("no statuses: the answer is <%1>").arg(root->GetName());
        const QString error = root->GetChildText(QStringLiteral("error")).simplified();
        if (!error.isEmpty())
            description += QStringLiteral(", error: ") + error.left(200);
        return description;
    }
    return QStringLiteral("no statuses: the answer holds no element");
}

} // namespace

CStatusPage ReadStatuses(const QString &document)
{
    // A body cut short still yields the statuses read before the cut.
    CXmlParser parser;
    const bool whole = parser.Load(document);

    CStatusPage page;
    if (!whole)
        page.m_strProblem = CXmlParser::m_strLastError.simplified();
    const CXmlParser *statuses = parser.FindChild(QStringLiteral("statuses"));
    // Servers like GNU social wrap a list timeline with its paging cursors.
    if (statuses == nullptr) {
        if (const CXmlParser *wrapped = parser.FindChild(QStringLiteral("statuses_list")))
            statuses = wrapped->FindChild(QStringLiteral("statuses"));
    }
    if (statuses == nullptr) {
        if (whole)
            page.m_strProblem = DescribeOtherAnswer(parser);
        return page;
    }
    // The newest come first. A status without an id is passed over: nothing could keep it from
    // coming back at every poll.
    std::vector<const CXmlParser *> newest;
    for (const CXmlParser *child : statuses->m_children) {
        if (newest.size() == MaxStatusesPerAnswer)
            break;
        if (child->GetName() == QLatin1String("status")
            && !child->GetChildText(QStringLiteral("id")).isEmpty())
            newest.push_back(child);
    }
    page.m_statuses.reserve(newest.size());
    for (auto it = newest.rbegin(); it != newest.rend(); ++it) {
        const CXmlParser &status = **it;
        CStatus read;
        if (const CXmlParser *user = status.FindChild(QStringLiteral("user"))) {
            read.m_bHasUser = true;
            read.m_strName = user->GetChildText(QStringLiteral("screen_name"));
            read.m_strUserId = user->GetChildText(QStringLiteral("id"));
            read.m_strIconUrl = user->GetChildText(QStringLiteral("profile_image_url"));
        }
        read.m_strId = status.GetChildText(QStringLiteral("id"));
        read.m_strText = DecodeTweetText(status.GetChildText(QStringLiteral("text")));
        read.m_strWebUrl
            = WebAddress(status.GetChildText(QStringLiteral("external_url")).trimmed());
        page.m_statuses.push_back(std::move(read));
    }
    return page;
}

bool IsNewerId(const QString &id, const QString &sinceId)
{
    const auto isNumber = [](const QString &text) {
        return !text.isEmpty()
            && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    };
    if (!isNumber(id) || !isNumber(sinceId))
        return true;
    // Ids may exceed every integer type: compared as digit strings without leading zeros.
    const auto significant = [](const QString &text) {
        qsizetype zeros = 0;
        while (zeros < text.size() && text[zeros] == u'0')
            ++zeros;
        return QStringView(text).sliced(zeros);
    };
    const QStringView newer = significant(id);
    const QStringView older = significant(sinceId);
    if (newer.size() != older.size())
        return newer.size() > older.size();
    return newer.compare(older) > 0;
}
