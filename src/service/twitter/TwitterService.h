// SPDX-License-Identifier: MIT
#pragma once

#include "service/Service.h"
#include "settings/AppConfig.h"

#include <string>

// API v1 in XML, signed with OAuth 1.0a, authorized by PIN: the original service and GNU social.
class CTwitterService : public CService
{
public:
    CTwitterService(const CAppConfig &config, const CAccount &account);

    // A point is the since_id: the id of the newest status shown.
    CNewPosts FetchNewPosts(
        const std::atomic<bool> &stop, const CTimeline &timeline, const QString &point) override;
    std::optional<CListItems> FetchLists(const std::atomic<bool> &stop) override;
    std::optional<CAuthorizationStart> BeginAuthorization(
        const std::atomic<bool> &stop, const QString &redirectUri) override;
    std::optional<CAuthorizationEnd> FinishAuthorization(const std::atomic<bool> &stop,
        const CAuthorizationStart &start, const QString &pin, CodeArrival arrival) override;
    // OAuth 1.0a has no revocation: the pair stays good until the user revokes it on the server.
    bool ForgetAccount(const std::atomic<bool> &stop) override;

private:
    std::string TimelineUrl(const CTimeline &timeline) const;
    // For servers whose access token answer does not name the account; empty when that fails.
    QString FetchScreenName(const std::atomic<bool> &stop, const std::string &token,
        const std::string &tokenSecret) const;

    const CAppConfig m_config;
    const std::string m_strScreenName;
    const std::string m_strToken;
    const std::string m_strTokenSecret;
};
