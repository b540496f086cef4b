// SPDX-License-Identifier: MIT
#pragma once

#include <QNetworkInformation>
#include <QObject>
#include <QString>

// Tells when the poller should not wait for its minute: the system resumed from sleep (logind's
// PrepareForSleep(false) on the system bus) or the network came back (Qt's network information).
// Without a system bus, or without a network information backend, that part stays silent. Only
// logind's own name is heard: any program may put a signal on the system bus.
class CWakeListener : public QObject
{
    Q_OBJECT

public:
    // Tests point the listener at a bus of their own through this variable; the program never
    // sets it.
    static constexpr const char *BusAddressVariable = "CORVANE_TEST_SYSTEM_BUS";

    explicit CWakeListener(QObject *parent = nullptr);

public slots:
    // What logind sends before a sleep (true) and after the resume (false).
    void OnPrepareForSleep(bool sleeping);
    // What Qt sends when the network's reachability changes.
    void OnReachabilityChanged(QNetworkInformation::Reachability reachability);

signals:
    void Woken();

private:
    QNetworkInformation::Reachability m_nReachability = QNetworkInformation::Reachability::Unknown;
};
