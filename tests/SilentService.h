// SPDX-License-Identifier: MIT
#pragma once

#include "service/Service.h"

// A server that answers nothing and forgets at once; a test's server overrides what it exercises.
class CSilentService : public CService
{
public:
    CNewPosts FetchNewPosts(const std::atomic<bool> &, const CTimeline &, const QString &) override
    {
        return {};
    }
    std::optional<CListItems> FetchLists(const std::atomic<bool> &) override { return {}; }
    std::optional<CAuthorizationStart> BeginAuthorization(const std::atomic<bool> &,
                                                          const QString &) override
    {
        return {};
    }
    std::optional<CAuthorizationEnd> FinishAuthorization(const std::atomic<bool> &,
                                                         const CAuthorizationStart &,
                                                         const QString &, CodeArrival) override
    {
        return {};
    }
    bool ForgetAccount(const std::atomic<bool> &) override { return true; }
};
