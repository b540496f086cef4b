// SPDX-License-Identifier: MIT
#pragma once

#include "service/Service.h"
#include "service/bluesky/Session.h"
#include "settings/AppConfig.h"

#include <optional>

// The AT Protocol's XRPC in JSON (Bluesky and every PDS that federates with it). The account is
// a session the server settings opened with the handle and an app password: its token is the
// access JWT, its secret the refresh JWT, its name the handle. The API base is the account's PDS.
class CBlueskyService : public CService
{
public:
    CBlueskyService(const CAppConfig &config, const CAccount &account);

    CNewPosts FetchNewPosts(
        const std::atomic<bool> &stop, const CTimeline &timeline, const QString &point) override;
    std::optional<CListItems> FetchLists(const std::atomic<bool> &stop) override;
    std::optional<CAuthorizationStart> BeginAuthorization(
        const std::atomic<bool> &stop, const QString &redirectUri) override;
    std::optional<CAuthorizationEnd> FinishAuthorization(const std::atomic<bool> &stop,
        const CAuthorizationStart &start, const QString &code, CodeArrival arrival) override;
    bool ForgetAccount(const std::atomic<bool> &stop) override;
    std::optional<CAccount> RenewedAccount() const override;

private:
    const CAppConfig m_config;
    CSession m_session;
};
