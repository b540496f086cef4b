// SPDX-License-Identifier: MIT
#pragma once

#include "service/Service.h"

#include <QObject>

#include <mutex>
#include <vector>

// The accounts servers renewed on workers, on their way to the thread that stores them. A
// renewal is kept until it is taken, so stopping the worker loses none: the pair it replaced may
// already be refused. Shared by the owner and every run, which may outlive the owner.
class CAccountRenewals
{
public:
    struct CRenewal
    {
        CAccount m_was;
        CAccount m_now;
    };

    // Each Put posts an event of eventType to target from then on; a null target ends that
    // before target goes.
    void NotifyTo(QObject *target, int eventType);
    // Any thread.
    void Put(const CAccount &was, const CAccount &now);
    // The renewals put so far, oldest first, and forgets them.
    std::vector<CRenewal> Take();

private:
    // Guards everything below; held while an event is posted, so the target cannot go meanwhile.
    std::mutex m_lock;
    QObject *m_pTarget = nullptr;
    int m_nEventType = 0;
    std::vector<CRenewal> m_renewals;
};
