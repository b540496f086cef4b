// SPDX-License-Identifier: MIT
#include "app/WakeListener.h"

#include <QDBusConnection>
#include <QLoggingCategory>

#include <utility>

namespace {

// Debug lines of this category stay silent until logging rules turn them on, as its default level
// is warning.
Q_LOGGING_CATEGORY(lcWake, "corvane.poll", QtWarningMsg)

QDBusConnection ConnectBus()
{
    const QString address = qEnvironmentVariable(CWakeListener::BusAddressVariable);
    if (address.isEmpty())
        return QDBusConnection::systemBus();
    // Named after its address: a bus of a later test is another connection.
    return QDBusConnection::connectToBus(address, QStringLiteral("corvane-wake ") + address);
}

} // namespace

CWakeListener::CWakeListener(QObject *parent)
    : QObject(parent)
{
    QDBusConnection bus = ConnectBus();
    if (!bus.isConnected()) {
        // Containers and minimal sessions run without one: the poller keeps its minute.
        static bool logged = false;
        // The exchange returns the old value, so the line is logged once per process however many
        // listeners are made.
        if (!std::exchange(logged, true))
            qCDebug(lcWake) << "no system bus: a resume from sleep is not noticed";
    } else {
        // D-Bus signals connect by the slot's text signature, checked only at run time: renaming
        // OnPrepareForSleep or changing its bool would still compile but end the notice.
        bus.connect(QStringLiteral("org.freedesktop.login1"),
            QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"),
            this, SLOT(OnPrepareForSleep(bool)));
    }
    if (QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability)) {
        QNetworkInformation *information = QNetworkInformation::instance();
        // Read before connecting, so the first change is compared with the real state: a program
        // started online does not take a repeated Online for a return.
        m_nReachability = information->reachability();
        connect(information, &QNetworkInformation::reachabilityChanged, this,
            &CWakeListener::OnReachabilityChanged);
    }
}

void CWakeListener::OnPrepareForSleep(bool sleeping)
{
    if (sleeping)
        return;
    qCDebug(lcWake) << "poll: the system resumed from sleep";
    emit Woken();
}

void CWakeListener::OnReachabilityChanged(QNetworkInformation::Reachability reachability)
{
    // Only a step into Online counts: Disconnected, Local, Online wakes once, at the last step.
    const bool back = reachability == QNetworkInformation::Reachability::Online
        && m_nReachability != QNetworkInformation::Reachability::Online;
    // Stored for every change, also those that wake nobody, since the next comparison needs it.
    m_nReachability = reachability;
    if (!back)
        return;
    qCDebug(lcWake) << "poll: the network is back";
    emit Woken();
}
