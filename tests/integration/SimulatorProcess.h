#pragma once

#include "twitter/HttpClient.h"

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>

#include <string>

// Runs tools/apisim on a free loopback port for one test and talks to its control interface.
class CSimulatorProcess
{
public:
    CSimulatorProcess()
    {
        m_process.setProgram(QStringLiteral("/usr/bin/python3"));
        m_process.setArguments({ QStringLiteral(CORVANE_SOURCE_DIR "/tools/apisim/apisim"),
                                 QStringLiteral("--port"), QStringLiteral("0"),
                                 QStringLiteral("--exit-after"), QStringLiteral("120") });
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start();
        if (!m_process.waitForStarted(10000))
            return;
        while (m_process.waitForReadyRead(10000) || m_process.canReadLine()) {
            if (!m_process.canReadLine())
                continue;
            const QString line = QString::fromUtf8(m_process.readLine()).trimmed();
            const QString prefix = QStringLiteral("listening on ");
            if (line.startsWith(prefix)) {
                m_strBaseUrl = line.mid(prefix.size());
                break;
            }
        }
        if (!m_strBaseUrl.isEmpty())
            m_info = Get(QStringLiteral("/_sim/info"));
    }

    ~CSimulatorProcess()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5000))
            m_process.kill();
        m_process.waitForFinished(5000);
    }

    CSimulatorProcess(const CSimulatorProcess &) = delete;
    CSimulatorProcess &operator=(const CSimulatorProcess &) = delete;

    bool IsRunning() const { return !m_strBaseUrl.isEmpty() && !m_info.isEmpty(); }
    const QString &GetBaseUrl() const { return m_strBaseUrl; }
    QString Info(const char *name) const { return m_info.value(QLatin1String(name)).toString(); }
    QJsonObject GetInfo() const { return m_info; }

    // Points the application configuration at this simulator.
    void Configure() const
    {
        qputenv("CORVANE_API_BASE", m_strBaseUrl.toUtf8());
        qputenv("CORVANE_CONSUMER_KEY", Info("consumer_key").toUtf8());
        qputenv("CORVANE_CONSUMER_SECRET", Info("consumer_secret").toUtf8());
    }

    QString PinFor(const QString &requestToken) const
    {
        return Get(QStringLiteral("/_sim/pin?oauth_token=") + requestToken)
            .value(QLatin1String("pin"))
            .toString();
    }

    QJsonObject Get(const QString &path) const
    {
        std::string body;
        if (!FetchUrl(m_strBaseUrl + path, body))
            return {};
        return QJsonDocument::fromJson(QByteArray::fromStdString(body)).object();
    }

private:
    QProcess m_process;
    QString m_strBaseUrl;
    QJsonObject m_info;
};
