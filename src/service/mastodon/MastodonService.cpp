// SPDX-License-Identifier: MIT
#include "service/mastodon/MastodonService.h"

#include "platform/Utf8.h"
#include "service/mastodon/Timelines.h"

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

std::optional<CAuthorizationStart> CMastodonService::BeginAuthorization(const std::atomic<bool> &)
{
    return std::nullopt;
}

std::optional<CAuthorizationEnd> CMastodonService::FinishAuthorization(
    const std::atomic<bool> &, const CAuthorizationStart &, const QString &)
{
    return std::nullopt;
}

bool CMastodonService::ForgetAccount(const std::atomic<bool> &)
{
    return false;
}
