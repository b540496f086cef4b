// SPDX-License-Identifier: MIT
#include "service/mastodon/MastodonService.h"

#include "platform/Utf8.h"
#include "service/HttpClient.h"
#include "service/Json.h"
#include "service/mastodon/OAuth2.h"
#include "service/mastodon/Timelines.h"

#include <QJsonObject>
#include <QLoggingCategory>

// Carries one account through sign-in, reading and sign-out, using a configuration and a token
// fixed at construction. The reading calls pass the API base and the token on to the timeline
// functions. Sign-in takes two steps: BeginAuthorization puts its secrets into a
// CAuthorizationStart, and FinishAuthorization needs that same object to exchange the code for a
// token. The new token is returned and not kept here, so reading or revoking with it takes an
// object constructed from the updated account.
CMastodonService::CMastodonService(const CAppConfig &config, const CAccount &account)
    : m_config(config), m_strToken(WideToUtf8(account.m_strToken))
{
}

CNewPosts CMastodonService::FetchNewPosts(
    const std::atomic<bool> &stop, const CTimeline &timeline, const QString &point)
{
    return FetchTimeline(stop, m_config.GetApiBase(), m_strToken, timeline, point);
}

std::optional<CListItems> CMastodonService::FetchLists(const std::atomic<bool> &stop)
{
    return FetchListItems(stop, m_config.GetApiBase(), m_strToken);
}

namespace {

// Off unless enabled (QT_LOGGING_RULES="corvane.auth.debug=true"); the server's reasons only.
Q_LOGGING_CATEGORY(lcMastodonAuth, "corvane.auth", QtWarningMsg)

// What the finish step needs of the start.
const QString VerifierKey = QStringLiteral("code_verifier");
const QString RedirectUriKey = QStringLiteral("redirect_uri");

// Integer division accepts the whole 2xx range: 200 and 204 both give 2, while 302 gives 3.
bool IsSuccess(const CHttpResponse &answer)
{
    return answer.m_bArrived && answer.m_nStatus / 100 == 2;
}

} // namespace

std::optional<CAuthorizationStart> CMastodonService::BeginAuthorization(
    const std::atomic<bool> &, const QString &redirectUri)
{
    // The client is registered already: nothing of this step needs the server.
    const QString verifier = OAuth2::MakeVerifier();
    // 16 bytes become 22 base64url characters. The value goes out in the address and is also kept
    // in the start, so that a redirect can be matched to this attempt.
    const QString state = OAuth2::RandomText(16);
    // RandomText gives an empty string when the generator fails; going on would start a sign-in
    // with a guessable state or verifier.
    if (verifier.isEmpty() || state.isEmpty())
        return std::nullopt;
    const QString apiBase = QString::fromStdString(m_config.GetApiBase());
    const QString clientId = QString::fromStdString(m_config.GetConsumerKey());
    const QString challenge = OAuth2::Challenge(verifier);
    const QString outOfBand = QString::fromLatin1(OAuth2::OutOfBand);

    CAuthorizationStart start;
    start.m_strUrl = OAuth2::AuthorizeUrl(apiBase, clientId,
        redirectUri.isEmpty() ? outOfBand : redirectUri, state, challenge);
    // With a redirect, a second address is offered for a user who has to type the code. Both carry
    // the same state and challenge, so the one stored verifier fits whichever code comes back.
    // Without a redirect, the main address is already the out-of-band one.
    if (!redirectUri.isEmpty())
        start.m_strTypedCodeUrl
            = OAuth2::AuthorizeUrl(apiBase, clientId, outOfBand, state, challenge);
    start.m_strRedirectState = state;
    start.m_state.insert(VerifierKey, verifier);
    // Stored as it was sent, since the token request must repeat the same redirect URI.
    start.m_state.insert(RedirectUriKey, redirectUri.isEmpty() ? outOfBand : redirectUri);
    return start;
}

std::optional<CAuthorizationEnd> CMastodonService::FinishAuthorization(
    const std::atomic<bool> &stop, const CAuthorizationStart &start, const QString &code,
    CodeArrival arrival)
{
    const QString apiBase = QString::fromStdString(m_config.GetApiBase());
    // The server gives the token only for the redirect the code was sent to.
    const QString redirectUri = arrival == CodeArrival::Redirected
        ? start.m_state.value(RedirectUriKey)
        : QString::fromLatin1(OAuth2::OutOfBand);
    // The verifier is revealed only here; the server hashes it and compares the result with the
    // challenge from the authorization address.
    const QJsonObject request {
        { QStringLiteral("grant_type"), QStringLiteral("authorization_code") },
        { QStringLiteral("code"), code },
        { QStringLiteral("client_id"), QString::fromStdString(m_config.GetConsumerKey()) },
        { QStringLiteral("client_secret"), QString::fromStdString(m_config.GetConsumerSecret()) },
        { QStringLiteral("redirect_uri"), redirectUri },
        { QStringLiteral("code_verifier"), start.m_state.value(VerifierKey) },
        { QStringLiteral("scope"), QStringLiteral("read") },
    };
    const CHttpResponse answer
        = SendRequest(JsonPost(apiBase + QStringLiteral("/oauth/token"), request), &stop);
    // No answer gives nullopt, which the caller can tell from a refusal: that one returns an end
    // with an empty account and the server's text.
    if (!answer.m_bArrived)
        return std::nullopt;
    const std::optional<QJsonDocument> document = ParseJson(answer.m_strBody);
    // A document that is an array yields an empty object here, so it ends as an empty token and
    // takes the refusal path.
    const QString token = document
        ? document->object().value(QLatin1String("access_token")).toString()
        : QString();
    if (!IsSuccess(answer) || token.isEmpty()) {
        qCDebug(lcMastodonAuth).noquote() << "token refused:" << JsonError(answer.m_strBody);
        return CAuthorizationEnd { {}, OAuth2::Refusal(answer.m_strBody) };
    }

    // The request carries the token just received, because m_strToken still holds what the account
    // had at construction.
    const CHttpResponse account = SendRequest(
        BearerGet(apiBase + QStringLiteral("/api/v1/accounts/verify_credentials"),
                  token.toStdString()),
        &stop);
    QString name;
    // As with API v1, the token stands without a name; the account page was only not read.
    if (IsSuccess(account)) {
        if (const std::optional<QJsonDocument> who = ParseJson(account.m_strBody))
            name = who->object().value(QLatin1String("acct")).toString();
    }
    return CAuthorizationEnd { { name, token, QString() }, {} };
}

bool CMastodonService::ForgetAccount(const std::atomic<bool> &stop)
{
    // Without a token there is nothing to revoke, so this succeeds without a request.
    if (m_strToken.empty())
        return true;
    const QJsonObject request {
        { QStringLiteral("client_id"), QString::fromStdString(m_config.GetConsumerKey()) },
        { QStringLiteral("client_secret"), QString::fromStdString(m_config.GetConsumerSecret()) },
        { QStringLiteral("token"), QString::fromStdString(m_strToken) },
    };
    const CHttpResponse answer = SendRequest(
        JsonPost(QString::fromStdString(m_config.GetApiBase()) + "/oauth/revoke", request),
        &stop);
    if (!IsSuccess(answer))
        qCDebug(lcMastodonAuth).noquote()
            << "revocation refused:" << answer.m_nStatus << JsonError(answer.m_strBody);
    // A server answers success for a token it no longer knows too: gone is gone.
    return IsSuccess(answer);
}
