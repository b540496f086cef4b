// SPDX-License-Identifier: MIT
#include "service/StatusPopThread.h"

#include "display/Tweets.h"
#include "service/Icons.h"
#include "service/RecentPosts.h"
#include "settings/AppConfigStore.h"
#include "settings/Settings.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QStringList>

#include <ctime>
#include <mutex>
#include <string>
#include <thread>

namespace {

// Off unless enabled: each poll's timelines, what each answer gave and why it gave nothing.
Q_LOGGING_CATEGORY(lcPoll, "corvane.poll", QtWarningMsg)

std::int64_t CalendarSeconds()
{
    return static_cast<std::int64_t>(std::time(nullptr));
}

void SleepFor(std::chrono::milliseconds duration)
{
    std::this_thread::sleep_for(duration);
}

// What a round is about to ask for, and what will make it fail before it asks.
void LogRound(const CAppConfig &config, bool home, bool mention, const QStringList &listIds,
              bool authorized)
{
    if (!lcPoll().isDebugEnabled())
        return;
    if (config.GetError() != CAppConfig::Error::None) {
        qCDebug(lcPoll).noquote() << "poll: nothing asked, the configuration is not usable:"
                                  << config.GetErrorText();
        return;
    }
    if (!authorized)
        qCDebug(lcPoll) << "poll: no account is authorized";
    QStringList timelines;
    if (home)
        timelines << QStringLiteral("home");
    if (mention)
        timelines << QStringLiteral("mentions");
    for (const QString &listId : listIds)
        timelines << QStringLiteral("list ") + listId;
    if (timelines.isEmpty())
        qCDebug(lcPoll) << "poll: no timeline is chosen";
    else
        qCDebug(lcPoll).noquote() << "poll:" << timelines.join(QStringLiteral(", "));
}

// Pushes posts of timeline onto the display queue in their order, and into the recent posts, and
// gives how many it pushed.
std::size_t QueuePosts(CStopState &stop, const CTimeline &timeline,
                       const std::vector<CPost> &posts, QString &point, CIcons &icons,
                       const CMuteRules &mute)
{
    CTweets &queue = CTweets::GetInstance();
    CRecentPosts &recent = CRecentPosts::GetInstance();
    std::size_t queued = 0;
    for (const CPost &post : posts) {
        if (stop.IsSet())
            return queued;
        // Passed over for good: the next request starts after it.
        if (mute.IsMuted(post.m_strName, post.m_strText)) {
            if (!stop.Commit([&] { point = post.m_strPoint; }))
                return queued;
            continue;
        }
        auto tweet = std::make_unique<CTweet>();
        tweet->m_strName = post.m_strName;
        tweet->m_strText = post.m_strText;
        if (post.m_bHasSender)
            tweet->m_image = icons.GetIcon(post.m_strSenderId, post.m_strIconUrl, &stop);
        // A stop during the icon download abandons it; the post is left for the next request
        // rather than shown without its icon.
        const bool pushed = stop.Commit([&] {
            point = post.m_strPoint;
            queue.Push(std::move(tweet));
            recent.Add(post, timeline, QDateTime::currentDateTime());
        });
        if (!pushed)
            return queued;
        ++queued;
    }
    return queued;
}

} // namespace

CStatusPopThread::CStatusPopThread(const CAppConfigStore &configs, std::shared_ptr<CIcons> icons,
                                   MakeService makeService,
                                   std::shared_ptr<CAccountRenewals> renewals)
    : CStatusPopThread(configs, CalendarSeconds, SleepFor,
                       [makeService = std::move(makeService), icons = std::move(icons),
                        renewals = std::move(renewals)](CStopState &stop,
                                                         const CAppConfigStore &current,
                                                         CSinceIds &sinceIds) {
                           return PollTimelines(stop, current, sinceIds, makeService, *icons,
                                                renewals.get());
                       })
{
}

CStatusPopThread::CStatusPopThread(const CAppConfigStore &configs, Clock clock, Sleeper sleep,
                                   Round round)
    : m_configs(configs), m_clock(std::move(clock)), m_sleep(std::move(sleep)),
      m_fnRound(std::move(round))
{
}

CStatusPopThread::~CStatusPopThread()
{
    Stop();
}

void CStatusPopThread::NotifyOnRefusal(QObject *target, unsigned int eventType)
{
    m_pNotifyWnd = target;
    m_nNotifyMsg = eventType;
}

void CStatusPopThread::ResetSinceIds()
{
    // A fresh set rather than clearing this one: a run left behind may still read it.
    m_pSinceIds = std::make_shared<CSinceIds>();
}

CPollHealth CStatusPopThread::GetHealth() const
{
    std::lock_guard guard(m_pShared->m_lock);
    return m_pShared->m_health;
}

void CStatusPopThread::PollNow()
{
    m_pShared->m_bPollNow = true;
}

CStatusPopThread::CRoundEnd CStatusPopThread::Poll()
{
    CStopState neverStopped;
    return m_fnRound(neverStopped, m_configs, *m_pSinceIds);
}

CWorkThread::Job CStatusPopThread::MakeJob()
{
    return [&configs = m_configs, clock = m_clock, sleep = m_sleep, round = m_fnRound,
            sinceIds = m_pSinceIds, shared = m_pShared](CStopState &stop) {
        std::int64_t last = clock();
        bool first = true;
        while (!stop.IsSet()) {
            sleep(std::chrono::milliseconds(100));
            if (stop.IsSet())
                break;
            const std::int64_t now = clock();
            // Signed and truncating: a clock set back waits until it has passed the last poll
            // again.
            if (!first && (now - last) / 60 < 1 && !shared->m_bPollNow)
                continue;
            if (now < sinceIds->m_nWaitUntil)
                continue;
            shared->m_bPollNow = false;
            const CRoundEnd end = round(stop, configs, *sinceIds);
            if (end.m_bAsked) {
                stop.Commit([&] {
                    std::lock_guard guard(shared->m_lock);
                    shared->m_health.m_lastFailure = end.m_failure;
                    if (end.m_failure.m_nKind == CPollFailure::Kind::None)
                        shared->m_health.m_nLastSuccess = clock();
                });
            }
            // Nothing more can be asked with this token: the run ends, and its completion tells
            // the owner.
            if (end.m_bUnauthorized)
                return;
            stop.Commit([&] { sinceIds->m_nWaitUntil = end.m_nWaitUntil; });
            first = false;
            last = now;
        }
    };
}

CStatusPopThread::CRoundEnd CStatusPopThread::PollTimelines(CStopState &stop,
                                                            const CAppConfigStore &configs,
                                                            CSinceIds &sinceIds,
                                                            const MakeService &makeService,
                                                            CIcons &icons,
                                                            CAccountRenewals *renewals)
{
    bool home;
    bool mention;
    QStringList listIds;
    CAccount account;
    CMuteRules mute;
    {
        CSettings &settings = CSettings::GetInstance();
        std::lock_guard guard(settings);
        mute = settings.GetMuteRules();
        const CSettings::CTimelines timelines = settings.GetTimelines();
        home = timelines.m_bHome;
        mention = timelines.m_bMention;
        listIds = timelines.m_listIds;
        account = Services::StoredAccount(settings);
    }

    const std::shared_ptr<const CAppConfig> config = configs.Get();
    LogRound(*config, home, mention, listIds, !account.m_strToken.isEmpty());
    // Without a usable configuration a request would go to no server of the user's choosing.
    if (config->GetError() != CAppConfig::Error::None)
        return {};
    const std::unique_ptr<CService> service = makeService(*config, account);
    // The service goes on with a pair it renewed; the stored one may already be refused.
    CAccount current = account;
    const auto handOverRenewal = [&] {
        const std::optional<CAccount> renewed = service->RenewedAccount();
        if (renewals == nullptr || !renewed
            || renewed->m_strTokenSecret == current.m_strTokenSecret)
            return;
        qCDebug(lcPoll) << "poll: the server renewed the account's session";
        renewals->Put(current, *renewed);
        current = *renewed;
    };
    // After each timeline a renewed pair goes to be stored; a pause or a refusal holds for the
    // server, so the timelines after it are not asked. The round keeps the first failure.
    CRoundEnd round;
    const auto ends = [&](const CRoundEnd &end) {
        handOverRenewal();
        round.m_nWaitUntil = end.m_nWaitUntil;
        round.m_bUnauthorized = end.m_bUnauthorized;
        round.m_bAsked = true;
        if (round.m_failure.m_nKind == CPollFailure::Kind::None)
            round.m_failure = end.m_failure;
        return end.m_nWaitUntil != 0 || end.m_bUnauthorized;
    };
    if (home) {
        const CRoundEnd end = PollTimeline(stop, *service, { CTimeline::Kind::Home, {} },
                                           sinceIds.m_strHome, icons, mute);
        if (ends(end))
            return round;
    }
    if (stop.IsSet())
        return {};
    if (mention) {
        const CRoundEnd end = PollTimeline(stop, *service, { CTimeline::Kind::Mentions, {} },
                                           sinceIds.m_strMention, icons, mute);
        if (ends(end))
            return round;
    }
    for (const QString &listId : listIds) {
        if (stop.IsSet())
            return {};
        QString since = sinceIds.m_mapLists.value(listId);
        const CRoundEnd end
            = PollTimeline(stop, *service, { CTimeline::Kind::List, listId }, since, icons, mute);
        stop.Commit([&] { sinceIds.m_mapLists.insert(listId, since); });
        if (ends(end))
            return round;
    }
    return round;
}

CStatusPopThread::CRoundEnd CStatusPopThread::PollTimeline(CStopState &stop, CService &service,
                                                           const CTimeline &timeline,
                                                           QString &point, CIcons &icons,
                                                           const CMuteRules &mute)
{
    const CNewPosts posts = service.FetchNewPosts(stop.Flag(), timeline, point);
    if (!posts.m_bAnswered) {
        qCDebug(lcPoll).noquote() << posts.m_strRequest << "no answer";
        return { 0, false, true, CPollFailure::Of(posts) };
    }
    const CRoundEnd end { posts.m_nWaitUntil, posts.m_bUnauthorized, true,
                          CPollFailure::Of(posts) };
    if (end.m_bUnauthorized)
        qCDebug(lcPoll).noquote() << posts.m_strRequest << "the account is refused";
    if (end.m_nWaitUntil != 0)
        qCDebug(lcPoll).noquote() << posts.m_strRequest << "the server asks for a pause until"
                                  << end.m_nWaitUntil;
    // A large answer takes a while to read: a stopped run reads point no more.
    if (stop.IsSet())
        return end;
    const std::size_t queued = QueuePosts(stop, timeline, posts.m_posts, point, icons, mute);
    if (!posts.m_strProblem.isEmpty())
        qCDebug(lcPoll).noquote() << posts.m_strRequest << posts.m_strProblem;
    qCDebug(lcPoll).noquote() << posts.m_strRequest << posts.m_posts.size() << "statuses read,"
                              << queued << "queued";
    return end;
}
