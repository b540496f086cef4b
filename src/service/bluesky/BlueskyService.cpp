// SPDX-License-Identifier: MIT
#include "service/bluesky/BlueskyService.h"

#include "service/bluesky/Timelines.h"

// Answers the CService calls for one account by passing feeds, lists and sign-out to a single
// session that lives as long as the service. RenewedAccount reads that same session, so it has to
// be asked after the calls that may have renewed it. The two browser authorization steps send no
// request and give nothing.
CBlueskyService::CBlueskyService(const CAppConfig &config, const CAccount &account)
    : m_config(config), m_session(config.GetApiBase(), account)
{
}

CNewPosts CBlueskyService::FetchNewPosts(
    const std::atomic<bool> &stop, const CTimeline &timeline, const QString &point)
{
    return FetchFeedPosts(stop, m_session, timeline, point);
}

std::optional<CListItems> CBlueskyService::FetchLists(const std::atomic<bool> &stop)
{
    return FetchAccountLists(stop, m_session);
}

// An app password signs in from the server settings; there is no page to open in a browser.
std::optional<CAuthorizationStart> CBlueskyService::BeginAuthorization(
    const std::atomic<bool> &stop, const QString &redirectUri)
{
    (void)stop;
    (void)redirectUri;
    return std::nullopt;
}

std::optional<CAuthorizationEnd> CBlueskyService::FinishAuthorization(
    const std::atomic<bool> &stop, const CAuthorizationStart &start, const QString &code,
    CodeArrival arrival)
{
    (void)stop;
    (void)start;
    (void)code;
    (void)arrival;
    return std::nullopt;
}

bool CBlueskyService::ForgetAccount(const std::atomic<bool> &stop)
{
    return m_session.Delete(stop);
}

std::optional<CAccount> CBlueskyService::RenewedAccount() const
{
    // PollTimelines asks after each timeline and compares secrets, so giving the same renewed
    // account again stores nothing twice.
    if (!m_session.IsRenewed())
        return std::nullopt;
    return m_session.Account();
}
