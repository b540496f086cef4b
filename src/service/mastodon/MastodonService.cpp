// SPDX-License-Identifier: MIT
#include "service/mastodon/MastodonService.h"

#include "platform/Utf8.h"

CMastodonService::CMastodonService(const CAppConfig &config, const CAccount &account)
    : m_config(config), m_strToken(WideToUtf8(account.m_strToken))
{
}

CNewPosts CMastodonService::FetchNewPosts(
    const std::atomic<bool> &, const CTimeline &, const QString &)
{
    return {};
}

std::optional<CListItems> CMastodonService::FetchLists(const std::atomic<bool> &)
{
    return std::nullopt;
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
