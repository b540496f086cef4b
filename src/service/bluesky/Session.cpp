// SPDX-License-Identifier: MIT
#include "service/bluesky/Session.h"

#include "platform/Utf8.h"

#include <QLoggingCategory>

#include <utility>

namespace {

// Off unless enabled: renewals and refusals of the session; never a token.
Q_LOGGING_CATEGORY(lcSession, "corvane.auth", QtWarningMsg)

// Servers answer an expired access token with 400, though 401 would be the rule; both are taken.
bool IsExpired(const CXrpcAnswer &answer)
{
    return answer.m_bArrived && (answer.m_nStatus == 400 || answer.m_nStatus == 401)
        && answer.m_strError == QLatin1String("ExpiredToken");
}

} // namespace

CSession::CSession(std::string pds, CAccount account)
    : m_strPds(std::move(pds))
    , m_account(std::move(account))
{
}

CXrpcAnswer CSession::Query(const std::atomic<bool> &stop, std::string_view nsid,
    const CXrpcParams &params, std::size_t maxBytes)
{
    const auto ask = [&] {
        return ReadXrpcAnswer(SendRequest(
            XrpcQuery(m_strPds, nsid, params, WideToUtf8(m_account.m_strToken), maxBytes), &stop));
    };
    CXrpcAnswer answer = ask();
    if (IsExpired(answer) && !m_bRefused && Refresh(stop))
        answer = ask();
    // An expiry whose renewal got no answer may still be renewed at the next call.
    if (answer.m_bArrived && answer.m_nStatus == 401 && !IsExpired(answer)) {
        qCDebug(lcSession).noquote() << "session refused:" << answer.Describe();
        m_bRefused = true;
    }
    return answer;
}

bool CSession::Refresh(const std::atomic<bool> &stop)
{
    const CXrpcAnswer answer = CallWithRefreshToken(stop, "com.atproto.server.refreshSession");
    const QString access = answer.m_body.value(QLatin1String("accessJwt")).toString();
    const QString refresh = answer.m_body.value(QLatin1String("refreshJwt")).toString();
    if (answer.IsOk() && !access.isEmpty() && !refresh.isEmpty()) {
        // The old refresh token is dead from now on: the caller must store this pair at once.
        m_account.m_strToken = access;
        m_account.m_strTokenSecret = refresh;
        const QString handle = answer.m_body.value(QLatin1String("handle")).toString();
        if (!handle.isEmpty())
            m_account.m_strName = handle;
        m_bRenewed = true;
        return true;
    }
    qCDebug(lcSession).noquote() << "renewal refused:" << answer.Describe();
    // Without an answer, or with a server's own failure, the pair may still be good: only a
    // refusal ends the session.
    if (answer.m_bArrived && (answer.m_nStatus == 400 || answer.m_nStatus == 401))
        m_bRefused = true;
    return false;
}

bool CSession::Delete(const std::atomic<bool> &stop)
{
    if (m_account.m_strTokenSecret.isEmpty())
        return true;
    const CXrpcAnswer answer = CallWithRefreshToken(stop, "com.atproto.server.deleteSession");
    if (answer.m_bArrived && answer.m_nStatus == 200)
        return true;
    qCDebug(lcSession).noquote() << "session not deleted:" << answer.Describe();
    // A refresh token already revoked or expired ends nothing more: the session is gone.
    return IsExpired(answer);
}

CXrpcAnswer CSession::CallWithRefreshToken(
    const std::atomic<bool> &stop, std::string_view nsid) const
{
    return ReadXrpcAnswer(SendRequest(
        XrpcProcedure(m_strPds, nsid, QJsonObject(), WideToUtf8(m_account.m_strTokenSecret)),
        &stop));
}
