// SPDX-License-Identifier: MIT
#include "service/mastodon/Timelines.h"

#include "platform/Utf8.h"
#include "service/HttpClient.h"
#include "service/PercentEncode.h"
#include "service/Json.h"
#include "service/mastodon/PostReader.h"
#include "service/RateLimit.h"

#include <ctime>
#include <utility>

namespace {

// Builds the requests for timelines and lists, sends them and hands the bodies to the JSON
// readers. FetchTimeline fills its result step by step and returns early with what is known so
// far, so a caller can tell no answer, an error status and an unreadable body apart.
// FetchListItems folds all failures into one empty result.
bool IsUnreserved(unsigned char byte)
{
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z')
        || (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_'
        || byte == '~';
}

std::string Encode(const QString &text)
{
    // Escaping works on bytes, so the text becomes UTF-8 first: "é" is sent as %C3%A9. A "/" in a
    // list id is escaped too and cannot add a path segment.
    return PercentEncode(WideToUtf8(text), IsUnreserved);
}

std::string TimelinePath(const CTimeline &timeline)
{
    // A new kind without a case of its own would end up at the list path below.
    switch (timeline.m_nKind) {
    case CTimeline::Kind::Home:
        return "/api/v1/timelines/home";
    case CTimeline::Kind::Mentions:
        return "/api/v1/notifications";
    case CTimeline::Kind::List:
        break;
    }
    return "/api/v1/timelines/list/" + Encode(timeline.m_strListId);
}

std::string Header(const CHttpResponse &response, const char *name)
{
    const auto found = response.m_headers.find(name);
    return found == response.m_headers.end() ? std::string() : found->second;
}

// The server's answer status with its own reason, for the log.
QString DescribeStatus(const CHttpResponse &response)
{
    QString problem = QStringLiteral("HTTP %1").arg(response.m_nStatus);
    const QString error = JsonError(response.m_strBody).simplified().left(200);
    if (!error.isEmpty())
        problem += QStringLiteral(", error: ") + error;
    return problem;
}

} // namespace

CNewPosts FetchTimeline(const std::atomic<bool> &stop, const std::string &apiBase,
                        const std::string &token, const CTimeline &timeline, const QString &point)
{
    const std::string path = TimelinePath(timeline);
    std::string query = "?limit=40";
    // The escaped form of types[]=mention.
    if (timeline.m_nKind == CTimeline::Kind::Mentions)
        query += "&types%5B%5D=mention";
    if (!point.isEmpty())
        query += "&since_id=" + Encode(point);
    CHttpRequest request = BearerGet(QString::fromStdString(apiBase + path + query), token);
    request.m_nMaxBytes = MaxJsonTimelineBytes;

    CNewPosts posts;
    // The path alone, without the query, and set before sending so that a failed request is named
    // too.
    posts.m_strRequest = QString::fromStdString(path);
    CHttpResponse response = SendRequest(request, &stop);
    if (!response.m_bArrived)
        return posts;
    posts.m_bAnswered = true;
    // Looked at before the status, since a 200 that used up the last request must also set the
    // wait while its posts are still read. A missing header reads as empty, not "0", and sets
    // none.
    if (response.m_nStatus == 429 || Header(response, "x-ratelimit-remaining") == "0")
        posts.m_nWaitUntil
            = ReadRateLimitReset(Header(response, "x-ratelimit-reset"), std::time(nullptr));
    // Does not return: the block below still adds the problem text for a 401.
    if (response.m_nStatus == 401)
        posts.m_bUnauthorized = true;
    if (response.m_nStatus != 200) {
        posts.m_strProblem = DescribeStatus(response);
        return posts;
    }
    CPostPage page = timeline.m_nKind == CTimeline::Kind::Mentions
        ? ReadMentionPage(response.m_strBody)
        : ReadStatusPage(response.m_strBody);
    // Frees the body's memory before the sorting, which clear() need not do; the page holds its
    // own strings by now.
    std::string().swap(response.m_strBody);
    posts.m_strProblem = std::move(page.m_strProblem);
    // A large answer takes a while to read: a stopped run goes no further.
    if (stop)
        return posts;
    // Filtered by point again although since_id was sent, as a server may have ignored it.
    posts.m_posts = NewerPosts(std::move(page.m_posts), point);
    return posts;
}

std::optional<CListItems> FetchListItems(const std::atomic<bool> &stop, const std::string &apiBase,
                                         const std::string &token)
{
    CHttpRequest request = BearerGet(QString::fromStdString(apiBase + "/api/v1/lists"), token);
    request.m_nMaxBytes = MaxJsonListsBytes;
    const CHttpResponse response = SendRequest(request, &stop);
    if (!response.m_bArrived || response.m_nStatus != 200)
        return std::nullopt;
    return ReadListPage(response.m_strBody);
}
