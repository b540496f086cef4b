// SPDX-License-Identifier: MIT
#include "service/AccountRenewals.h"

#include <QCoreApplication>
#include <QEvent>

#include <utility>

void CAccountRenewals::NotifyTo(QObject *target, int eventType)
{
    std::lock_guard guard(m_lock);
    m_pTarget = target;
    m_nEventType = eventType;
}

void CAccountRenewals::Put(const CAccount &was, const CAccount &now)
{
    std::lock_guard guard(m_lock);
    // Stored before the event is posted, and even without a target, so a later Take still finds
    // it.
    m_renewals.push_back({ was, now });
    if (m_pTarget != nullptr)
        QCoreApplication::postEvent(m_pTarget, new QEvent(static_cast<QEvent::Type>(m_nEventType)));
}

std::vector<CAccountRenewals::CRenewal> CAccountRenewals::Take()
{
    std::lock_guard guard(m_lock);
    // One Take may collect several renewals, so a later event can find the list empty.
    return std::exchange(m_renewals, {});
}
