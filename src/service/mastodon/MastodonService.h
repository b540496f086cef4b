// SPDX-License-Identifier: MIT
#pragma once

#include "service/Service.h"
#include "settings/AppConfig.h"

#include <string>

// The Mastodon API in JSON, authorized by OAuth 2: Mastodon and the servers that speak its API.
// The configuration's consumer pair is the client id and secret the server gave at registration.
class CMastodonService : public CService
{
public:
    CMastodonService(const CAppConfig &config, const CAccount &account);

    // A point is the since_id: the id of the newest status shown.
    CNewPosts FetchNewPosts(
        const std::atomic<bool> &stop, const CTimeline &timeline, const QString &point) override;
    std::optional<CListItems> FetchLists(const std::atomic<bool> &stop) override;
    std::optional<CAuthorizationStart> BeginAuthorization(
        const std::atomic<bool> &stop, const QString &redirectUri) override;
    std::optional<CAuthorizationEnd> FinishAuthorization(const std::atomic<bool> &stop,
        const CAuthorizationStart &start, const QString &code, CodeArrival arrival) override;
    bool ForgetAccount(const std::atomic<bool> &stop) override;

private:
    const CAppConfig m_config;
    const std::string m_strToken;
};
