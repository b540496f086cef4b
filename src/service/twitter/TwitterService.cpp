// SPDX-License-Identifier: MIT
#include "service/twitter/TwitterService.h"

#include "platform/Utf8.h"
#include "service/HttpClient.h"
#include "service/PostText.h"
#include "service/twitter/AccountReader.h"
#include "service/twitter/Endpoints.h"
#include "service/twitter/ListReader.h"
#include "service/twitter/OAuth.h"
#include "service/twitter/ParamMap.h"
#include "service/twitter/StatusReader.h"

#include <QLoggingCategory>
#include <QUrl>

#include <vector>

namespace {

// Off unless enabled (QT_LOGGING_RULES="corvane.auth.debug=true"); parameter names only.
Q_LOGGING_CATEGORY(lcAuth, "corvane.auth", QtWarningMsg)

// The request token pair, as the access token step needs it.
const QString TokenKey = QStringLiteral("oauth_token");
const QString TokenSecretKey = QStringLiteral("oauth_token_secret");

} // namespace

CTwitterService::CTwitterService(const CAppConfig &config, const CAccount &account)
    : m_config(config)
    , m_strScreenName(WideToUtf8(account.m_strName))
    , m_strToken(WideToUtf8(account.m_strToken))
    , m_strTokenSecret(WideToUtf8(account.m_strTokenSecret))
{
}

std::string CTwitterService::TimelineUrl(const CTimeline &timeline) const
{
    const std::string restBase = m_config.GetRestBase();
    switch (timeline.m_nKind) {
    case CTimeline::Kind::Home:
        return Endpoints::HomeTimeline(restBase);
    case CTimeline::Kind::Mentions:
        return Endpoints::Mentions(restBase);
    case CTimeline::Kind::List:
        break;
    }
    return Endpoints::ListStatuses(restBase, m_strScreenName, WideToUtf8(timeline.m_strListId));
}

CNewPosts CTwitterService::FetchNewPosts(
    const std::atomic<bool> &stop, const CTimeline &timeline, const QString &point)
{
    const std::string url = TimelineUrl(timeline);
    std::vector<std::string> params;
    if (!point.isEmpty())
        params.push_back("since_id=" + WideToUtf8(point));
    const QString signedUrl = MakeSignedUrl(m_config.GetConsumerKey(), m_config.GetConsumerSecret(),
        url, params, m_strToken.c_str(), m_strTokenSecret.c_str());

    CNewPosts posts;
    // The path alone: the query carries the signature and the token.
    posts.m_strRequest = QUrl(QString::fromStdString(url)).path();
    std::string body;
    if (!FetchUrl(signedUrl, body, &stop, MaxTimelineBytes))
        return posts;
    posts.m_bAnswered = true;
    QString document = Utf8ToWide(body);
    // Released before the tree is built: a large answer must not be held three times over.
    std::string().swap(body);
    CStatusPage page = ReadStatuses(document);
    document = QString();
    posts.m_strProblem = page.m_strProblem;
    // A large answer takes a while to read: a stopped run goes no further.
    if (stop)
        return posts;
    posts.m_posts.reserve(page.m_statuses.size());
    for (CStatus &status : page.m_statuses) {
        // Some servers ignore since_id and answer statuses already shown: each is shown once.
        if (!IsNewerId(status.m_strId, point))
            continue;
        CPost post;
        post.m_strId = status.m_strId;
        post.m_strText = std::move(status.m_strText);
        post.m_bHasSender = status.m_bHasUser;
        post.m_strName = std::move(status.m_strName);
        post.m_strSenderId = std::move(status.m_strUserId);
        post.m_strIconUrl = std::move(status.m_strIconUrl);
        post.m_strPoint = status.m_strId;
        post.m_strWebUrl = std::move(status.m_strWebUrl);
        // The original service's page needs the sender's name.
        if (post.m_strWebUrl.isEmpty()
            && (m_config.GetApiVersion().empty() || !post.m_strName.isEmpty()))
            post.m_strWebUrl = WebAddress(QString::fromStdString(
                Endpoints::StatusPage(m_config.GetApiBase(), m_config.GetApiVersion(),
                                      WideToUtf8(post.m_strName), WideToUtf8(post.m_strId))));
        posts.m_posts.push_back(std::move(post));
    }
    return posts;
}

std::optional<CListItems> CTwitterService::FetchLists(const std::atomic<bool> &stop)
{
    return ::FetchLists(stop, m_config, m_strScreenName, m_strToken, m_strTokenSecret);
}

// OAuth 1.0a with the PIN: the server has no way to send the verifier back by itself.
std::optional<CAuthorizationStart> CTwitterService::BeginAuthorization(
    const std::atomic<bool> &stop, const QString &)
{
    // OAuth 1.0a requires the callback among the signed parameters; GNU social refuses a
    // request token without it.
    const std::vector<std::string> params { "oauth_callback=oob" };
    const QString url = MakeSignedUrl(m_config.GetConsumerKey(), m_config.GetConsumerSecret(),
        Endpoints::RequestToken(m_config.GetApiBase()), params, nullptr, nullptr);
    std::string body;
    if (!FetchUrl(url, body, &stop))
        return std::nullopt;

    CParamMap map;
    ParseQueryString(map, body);
    // Names only: a value here is a secret.
    for (const auto &param : map)
        qCDebug(lcAuth).noquote() << QString::fromStdString(param.first);

    CAuthorizationStart start;
    const std::string token = GetParam(map, "oauth_token");
    // The browser never opens with an empty token: the server's reason is all there is to show.
    if (token.empty()) {
        start.m_strRefusal = std::move(body);
        return start;
    }
    // Latin-1 carries the token's bytes through the state unchanged, whatever they are.
    start.m_state.insert(TokenKey, QString::fromLatin1(token));
    start.m_state.insert(TokenSecretKey, QString::fromLatin1(GetParam(map, "oauth_token_secret")));
    start.m_strUrl = QString::fromStdString(Endpoints::Authorize(m_config.GetApiBase(), token));
    return start;
}

std::optional<CAuthorizationEnd> CTwitterService::FinishAuthorization(
    const std::atomic<bool> &stop, const CAuthorizationStart &start, const QString &pin,
    CodeArrival)
{
    const std::string requestToken = start.m_state.value(TokenKey).toLatin1().toStdString();
    const std::string requestTokenSecret
        = start.m_state.value(TokenSecretKey).toLatin1().toStdString();
    const std::vector<std::string> params { "oauth_verifier=" + pin.toStdString() };
    const QString url = MakeSignedUrl(m_config.GetConsumerKey(), m_config.GetConsumerSecret(),
        Endpoints::AccessToken(m_config.GetApiBase()), params, requestToken.c_str(),
        requestTokenSecret.c_str());
    std::string body;
    if (!FetchUrl(url, body, &stop))
        return std::nullopt;

    CParamMap map;
    ParseQueryString(map, body);
    // An answer that holds a token is never quoted.
    if (GetParam(map, "oauth_token").empty())
        return CAuthorizationEnd { {}, std::move(body) };
    if (GetParam(map, "oauth_token_secret").empty())
        return CAuthorizationEnd {};
    QString screenName = GetParamWide(map, "screen_name");
    if (screenName.isEmpty())
        screenName = FetchScreenName(
            stop, GetParam(map, "oauth_token"), GetParam(map, "oauth_token_secret"));
    return CAuthorizationEnd { { screenName, GetParamWide(map, "oauth_token"),
                                   GetParamWide(map, "oauth_token_secret") },
        {} };
}

QString CTwitterService::FetchScreenName(
    const std::atomic<bool> &stop, const std::string &token, const std::string &tokenSecret) const
{
    const QString url = MakeSignedUrl(m_config.GetConsumerKey(), m_config.GetConsumerSecret(),
        Endpoints::VerifyCredentials(m_config.GetRestBase()), token.c_str(), tokenSecret.c_str());
    std::string body;
    if (!FetchUrl(url, body, &stop))
        return QString();
    return ReadAccountScreenName(Utf8ToWide(body));
}

bool CTwitterService::ForgetAccount(const std::atomic<bool> &)
{
    return true;
}
