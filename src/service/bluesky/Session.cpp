// SPDX-License-Identifier: MIT
#include "service/bluesky/Session.h"

#include "platform/Utf8.h"

#include <utility>

CSession::CSession(std::string pds, CAccount account)
    : m_strPds(std::move(pds)), m_account(std::move(account))
{
}

CXrpcAnswer CSession::Query(const std::atomic<bool> &stop, std::string_view nsid,
                            const CXrpcParams &params, std::size_t maxBytes)
{
    CXrpcAnswer answer = ReadXrpcAnswer(SendRequest(
        XrpcQuery(m_strPds, nsid, params, WideToUtf8(m_account.m_strToken), maxBytes), &stop));
    if (answer.m_bArrived && answer.m_nStatus == 401)
        m_bRefused = true;
    return answer;
}
