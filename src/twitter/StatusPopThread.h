// SPDX-License-Identifier: MIT
#pragma once

#include "display/WorkThread.h"

#include <QMap>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>

class CAppConfigStore;

// The worker that feeds the display queue while polling is started: about once a minute it asks
// each chosen timeline (home, mentions, the chosen lists, in that order) for the statuses newer
// than the newest one it has queued.
class CStatusPopThread : public CWorkThread
{
public:
    // Calendar time in whole seconds, and a sleep; replaceable so the rhythm can be exercised
    // without waiting for a real minute.
    using Clock = std::function<std::int64_t()>;
    using Sleeper = std::function<void(std::chrono::milliseconds)>;

    // configs outlives the poller; each round takes its current configuration.
    explicit CStatusPopThread(const CAppConfigStore &configs);
    CStatusPopThread(const CAppConfigStore &configs, Clock clock, Sleeper sleep);
    ~CStatusPopThread() override;

    void Run() override;

    // Forgets every since_id, so each timeline starts over with its latest statuses. Only while
    // stopped: the fields belong to the poller thread while it runs.
    void ResetSinceIds();

protected:
    // One round over the chosen timelines.
    virtual void Poll();

    QString m_strHomeSinceId;
    QString m_strMentionSinceId;
    // List id -> since_id; an entry appears at a list's first poll and stays until reset.
    QMap<QString, QString> m_mapListSinceId;

private:
    const CAppConfigStore &m_configs;
    const Clock m_clock;
    const Sleeper m_sleep;
};
