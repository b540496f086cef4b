// SPDX-License-Identifier: MIT
#pragma once

#include "display/MuteRules.h"
#include "platform/WorkThread.h"
#include "service/AccountRenewals.h"
#include "service/PollHealth.h"
#include "service/Service.h"
#include "service/Services.h"

#include <QMap>
#include <QString>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

class CAppConfigStore;
class CIcons;

// The worker that feeds the display queue while polling is started: about once a minute it asks
// each chosen timeline (home, mentions, the chosen lists, in that order) for the statuses newer
// than the newest one it has queued. A server that asks for a pause is asked nothing until it
// ends; one that refuses the account's token ends the run by itself, and the run's completion
// event (NotifyOnRefusal) tells the owner.
class CStatusPopThread : public CWorkThread
{
public:
    // Calendar time in whole seconds, and a sleep; replaceable so the rhythm can be exercised
    // without waiting for a real minute.
    using Clock = std::function<std::int64_t()>;
    using Sleeper = std::function<void(std::chrono::milliseconds)>;

    // Makes the service of one round, on the poller thread.
    using MakeService = Services::MakeFunction;

    // The point of each timeline (the since_id, on the servers that have one), carried from one
    // poll to the next.
    struct CSinceIds
    {
        QString m_strHome;
        QString m_strMention;
        // List id -> point; an entry appears at a list's first poll and stays until reset.
        QMap<QString, QString> m_mapLists;
        // Calendar seconds before which the server is asked nothing, as it asked; 0 for none.
        // Kept across a stop and start: the server's limit does not end with the run.
        std::int64_t m_nWaitUntil = 0;
    };
    // What an answer asks of the polling after it.
    struct CRoundEnd
    {
        // Calendar seconds before which the server wants no request; 0 for no limit.
        std::int64_t m_nWaitUntil = 0;
        // The server no longer takes the account's token.
        bool m_bUnauthorized = false;
        // Whether anything was asked: a round that asked nothing says nothing of the server.
        bool m_bAsked = false;
        // Why the first answer that failed did.
        CPollFailure m_failure {};
    };
    // One round over the chosen timelines, on the poller thread; replaceable for the same reason.
    // It writes sinceIds only through stop.Commit.
    using Round = std::function<CRoundEnd(CStopState &stop, const CAppConfigStore &configs,
                                          CSinceIds &sinceIds)>;

    // configs outlives the poller, and any run Stop gave up on; each round takes its current
    // configuration and asks a service makeService gives for it. Each run holds icons too, and
    // renewals, where it puts each account a server renewed, when given.
    CStatusPopThread(const CAppConfigStore &configs, std::shared_ptr<CIcons> icons,
                     MakeService makeService = Services::Make,
                     std::shared_ptr<CAccountRenewals> renewals = nullptr);
    CStatusPopThread(const CAppConfigStore &configs, Clock clock, Sleeper sleep, Round round);
    ~CStatusPopThread() override;

    // A run whose account the server refuses posts an event of type eventType to target and
    // ends; Stop removes such an event not yet handled. Only while stopped.
    void NotifyOnRefusal(QObject *target, unsigned int eventType);

    // How the rounds went so far, kept across a stop and start. Any thread.
    CPollHealth GetHealth() const;
    // The run polls at its next check, within a tenth of a second, rather than at its minute;
    // a pause the server asked for still holds. Any thread.
    void PollNow();

    // Forgets every since_id, so each timeline starts over with its latest statuses. A run that
    // Stop gave up on keeps the ones it had, and writes them no more.
    void ResetSinceIds();

    // The round of the real poller: home, mentions, the chosen lists, in that order. An answer
    // that asks for a pause or refuses the account ends the round. An account the service
    // renewed goes to renewals (when given) at once, even once stop is set.
    static CRoundEnd PollTimelines(CStopState &stop, const CAppConfigStore &configs,
                                   CSinceIds &sinceIds, const MakeService &makeService,
                                   CIcons &icons, CAccountRenewals *renewals = nullptr);
    // Asks service what timeline holds beyond point and queues it for the band, oldest first,
    // each post with its sender's icon from icons; point follows each post queued. An answer without new
    // posts leaves point alone. stop is the calling run's: once it is set, neither the queue nor
    // point is written. A post that mute matches is not queued, but point passes it. Gives what
    // the answer asks of the polling after it.
    static CRoundEnd PollTimeline(CStopState &stop, CService &service, const CTimeline &timeline,
                                  QString &point, CIcons &icons,
                                  const CMuteRules &mute = CMuteRules());

protected:
    Job MakeJob() override;
    // One round on the calling thread, with the since_ids of the next run; only while stopped.
    CRoundEnd Poll();
    // Only while stopped.
    const CSinceIds &GetSinceIds() const { return *m_pSinceIds; }

private:
    const CAppConfigStore &m_configs;
    const Clock m_clock;
    const Sleeper m_sleep;
    const Round m_fnRound;
    // Held by each run too.
    std::shared_ptr<CSinceIds> m_pSinceIds = std::make_shared<CSinceIds>();
    // What the owner and every run share, a run left behind included.
    struct CShared
    {
        // Guards m_health.
        mutable std::mutex m_lock;
        CPollHealth m_health;
        std::atomic<bool> m_bPollNow { false };
    };
    const std::shared_ptr<CShared> m_pShared = std::make_shared<CShared>();
};
