// SPDX-License-Identifier: MIT
#pragma once

#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A bus daemon of the test's own that stands for the system bus; dbus-send puts logind's signal
// on it. The daemon ends with this, or by itself after five minutes should the test die.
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
    }

    ~PrivateSystemBus()
    {
        m_daemon.terminate();
        if (!m_daemon.waitForFinished(5'000))
            m_daemon.kill();
        m_daemon.waitForFinished(5'000);
    }

    bool IsRunning() const { return !m_strAddress.isEmpty(); }
    QString Address() const { return m_strAddress; }

    // What logind sends before a sleep (true) and after the resume (false).
    bool SendPrepareForSleep(bool sleeping) const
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
    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_strAddress;
};
