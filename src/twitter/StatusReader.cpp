#include "twitter/StatusReader.h"

#include "display/StopState.h"
#include "display/Tweets.h"
#include "twitter/AppConfig.h"
#include "twitter/HttpClient.h"
#include "twitter/Icons.h"
#include "twitter/OAuth.h"
#include "twitter/TweetText.h"
#include "twitter/XmlParser.h"

#include <algorithm>
#include <memory>
#include <vector>

CStatusPage ReadStatuses(const QString &document)
{
    // A body cut short still yields the statuses read before the cut.
    CXmlParser parser;
    parser.Load(document);

    CStatusPage page;
    const CXmlParser *statuses = parser.FindChild(QStringLiteral("statuses"));
    if (statuses == nullptr)
        return page;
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

void QueueStatuses(CStopState &stop, const std::vector<CStatus> &statuses, QString &sinceId)
{
    CIcons &icons = CIcons::GetInstance();
    CTweets &queue = CTweets::GetInstance();
    for (const CStatus &status : statuses) {
        if (stop.IsSet())
            return;
        auto tweet = std::make_unique<CTweet>();
        tweet->m_strName = status.m_strName;
        tweet->m_strText = status.m_strText;
        if (status.m_bHasUser)
            tweet->m_pImage = icons.GetIcon(status.m_strUserId, status.m_strIconUrl, &stop);
        // A stop during the icon download abandons it; the status is left for the next request
        // rather than shown without its icon.
        const bool queued = stop.Commit([&] {
            sinceId = status.m_strId;
            queue.Push(std::move(tweet));
        });
        if (!queued)
            return;
    }
}

void FetchTimeline(CStopState &stop, const CAppConfig &config, const std::string &url,
                   QString &sinceId, const std::string &token, const std::string &tokenSecret)
{
    std::vector<std::string> params;
    if (!sinceId.isEmpty())
        params.push_back("since_id=" + WideToUtf8(sinceId));
    const QString signedUrl = MakeSignedUrl(config.GetConsumerKey(), config.GetConsumerSecret(),
                                            url, params, token.c_str(), tokenSecret.c_str());

    std::string body;
    if (!FetchUrl(signedUrl, body, &stop.Flag(), MaxTimelineBytes))
        return;
    QString document = Utf8ToWide(body);
    // Released before the tree is built: a large answer must not be held three times over.
    std::string().swap(body);
    const CStatusPage page = ReadStatuses(document);
    document = QString();
    QueueStatuses(stop, page.m_statuses, sinceId);
}
