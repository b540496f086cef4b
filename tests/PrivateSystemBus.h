// SPDX-License-Identifier: MIT
#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A bus daemon of the test's own that stands for the system bus, with a client that owns logind's
// name on it. The daemon ends with this, or by itself after five minutes should the test die.
class PrivateSystemBus
{
public:
    PrivateSystemBus()
    {
        QFile config(m_dir.filePath(QStringLiteral("bus.conf")));
        if (!m_dir.isValid() || !config.open(QIODevice::WriteOnly))
            return;
        config.write(QStringLiteral(
            "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
            " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
            "<busconfig>\n"
            "  <type>system</type>\n"
            "  <listen>unix:dir=%1</listen>\n"
            "  <auth>EXTERNAL</auth>\n"
            "  <policy context=\"default\">\n"
            "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
            "    <allow eavesdrop=\"true\"/>\n"
            "    <allow own=\"*\"/>\n"
            "  </policy>\n"
            "</busconfig>\n")
                         .arg(m_dir.path())
                         .toUtf8());
        config.close();
        m_daemon.start(QStringLiteral("timeout"),
            { QStringLiteral("300"), QStringLiteral("dbus-daemon"),
                QStringLiteral("--config-file=") + config.fileName(), QStringLiteral("--nofork"),
                QStringLiteral("--print-address=1") });
        if (!m_daemon.waitForStarted(10'000))
            return;
        while (!m_daemon.canReadLine() && m_daemon.waitForReadyRead(10'000)) { }
        m_strAddress = QString::fromUtf8(m_daemon.readLine()).trimmed();
        QDBusConnection logind = QDBusConnection::connectToBus(m_strAddress, LogindConnection());
        if (!logind.registerService(QStringLiteral("org.freedesktop.login1")))
            m_strAddress.clear();
    }

    ~PrivateSystemBus()
    {
        QDBusConnection::disconnectFromBus(LogindConnection());
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(5'000))
            m_daemon.kill();
        m_daemon.waitForFinished(5'000);
    }

    bool IsRunning() const { return !m_strAddress.isEmpty(); }
    QString Address() const { return m_strAddress; }

    // What logind sends before a sleep (true) and after the resume (false), from logind's name.
    bool SendPrepareForSleep(bool sleeping) const
    {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
            QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"));
        signal << sleeping;
        return QDBusConnection(LogindConnection()).send(signal);
    }

    // The same signal from another client of the bus, which any program could send.
    bool SendPrepareForSleepAsAnother(bool sleeping) const
    {
        return QProcess::execute(QStringLiteral("dbus-send"),
                   { QStringLiteral("--bus=") + m_strAddress, QStringLiteral("--type=signal"),
                       QStringLiteral("/org/freedesktop/login1"),
                       QStringLiteral("org.freedesktop.login1.Manager.PrepareForSleep"),
                       sleeping ? QStringLiteral("boolean:true")
                                : QStringLiteral("boolean:false") })
            == 0;
    }

private:
    QString LogindConnection() const { return QStringLiteral("logind stand-in ") + m_dir.path(); }

    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_strAddress;
};
