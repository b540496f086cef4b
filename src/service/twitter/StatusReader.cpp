// SPDX-License-Identifier: MIT
#include "service/twitter/StatusReader.h"

#include "display/Tweets.h"
#include "platform/StopState.h"
#include "platform/Utf8.h"
#include "service/HttpClient.h"
#include "service/Icons.h"
#include "service/twitter/OAuth.h"
#include "service/twitter/TweetText.h"
#include "service/twitter/XmlParser.h"
#include "settings/AppConfig.h"

#include <QUrl>

#include <algorithm>
#include <memory>
#include <vector>

Q_LOGGING_CATEGORY(lcPoll, "corvane.poll", QtWarningMsg)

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
        page.m_statuses.push_back(std::move(read));
    }
    if (!page.m_statuses.empty())
        page.m_strNewSinceId = page.m_statuses.back().m_strId;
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

std::size_t QueueStatuses(CStopState &stop, const std::vector<CStatus> &statuses,
                          QString &sinceId)
{
    CIcons &icons = CIcons::GetInstance();
    CTweets &queue = CTweets::GetInstance();
    std::size_t queued = 0;
    for (const CStatus &status : statuses) {
        if (stop.IsSet())
            return queued;
        auto tweet = std::make_unique<CTweet>();
        tweet->m_strName = status.m_strName;
        tweet->m_strText = status.m_strText;
        if (status.m_bHasUser)
            tweet->m_image = icons.GetIcon(status.m_strUserId, status.m_strIconUrl, &stop);
        // A stop during the icon download abandons it; the status is left for the next request
        // rather than shown without its icon.
        const bool pushed = stop.Commit([&] {
            sinceId = status.m_strId;
            queue.Push(std::move(tweet));
        });
        if (!pushed)
            return queued;
        ++queued;
    }
    return queued;
}

void FetchTimeline(CStopState &stop, const CAppConfig &config, const std::string &url,
                   QString &sinceId, const std::string &token, const std::string &tokenSecret)
{
    std::vector<std::string> params;
    if (!sinceId.isEmpty())
        params.push_back("since_id=" + WideToUtf8(sinceId));
    const QString signedUrl = MakeSignedUrl(config.GetConsumerKey(), config.GetConsumerSecret(),
                                            url, params, token.c_str(), tokenSecret.c_str());

    // The path alone: the query carries the signature and the token.
    const QString path = QUrl(QString::fromStdString(url)).path();
    std::string body;
    if (!FetchUrl(signedUrl, body, &stop.Flag(), MaxTimelineBytes)) {
        qCDebug(lcPoll).noquote() << path << "no answer";
        return;
    }
    QString document = Utf8ToWide(body);
    // Released before the tree is built: a large answer must not be held three times over.
    std::string().swap(body);
    CStatusPage page = ReadStatuses(document);
    document = QString();
    // A large answer takes a while to read: a stopped run reads sinceId no more.
    if (stop.IsSet())
        return;
    // Some servers ignore since_id and answer statuses already shown: each is shown once.
    std::erase_if(page.m_statuses,
                  [&](const CStatus &status) { return !IsNewerId(status.m_strId, sinceId); });
    const std::size_t queued = QueueStatuses(stop, page.m_statuses, sinceId);
    if (!page.m_strProblem.isEmpty())
        qCDebug(lcPoll).noquote() << path << page.m_strProblem;
    qCDebug(lcPoll).noquote() << path << page.m_statuses.size() << "statuses read," << queued
                              << "queued";
}
