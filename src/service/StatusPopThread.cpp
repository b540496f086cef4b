// SPDX-License-Identifier: MIT
#include "service/StatusPopThread.h"

#include "platform/Utf8.h"
#include "service/HttpClient.h"
#include "service/twitter/Endpoints.h"
#include "service/twitter/StatusReader.h"
#include "settings/AppConfigStore.h"
#include "settings/Settings.h"

#include <QStringList>

#include <ctime>
#include <mutex>
#include <string>
#include <thread>

namespace {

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

} // namespace

CStatusPopThread::CStatusPopThread(const CAppConfigStore &configs)
    : CStatusPopThread(configs, CalendarSeconds, SleepFor)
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

void CStatusPopThread::ResetSinceIds()
{
    // A fresh set rather than clearing this one: a run left behind may still read it.
    m_pSinceIds = std::make_shared<CSinceIds>();
}

void CStatusPopThread::Poll()
{
    CStopState neverStopped;
    m_fnRound(neverStopped, m_configs, *m_pSinceIds);
}

CWorkThread::Job CStatusPopThread::MakeJob()
{
    return [&configs = m_configs, clock = m_clock, sleep = m_sleep, round = m_fnRound,
            sinceIds = m_pSinceIds](CStopState &stop) {
        std::int64_t last = clock();
        bool first = true;
        while (!stop.IsSet()) {
            sleep(std::chrono::milliseconds(100));
            if (stop.IsSet())
                break;
            const std::int64_t now = clock();
            // Signed and truncating: a clock set back waits until it has passed the last poll
            // again.
            if (!first && (now - last) / 60 < 1)
                continue;
            round(stop, configs, *sinceIds);
            first = false;
            last = now;
        }
    };
}

void CStatusPopThread::PollTimelines(CStopState &stop, const CAppConfigStore &configs,
                                     CSinceIds &sinceIds)
{
    bool home;
    bool mention;
    QStringList listIds;
    std::string token;
    std::string tokenSecret;
    std::string screenName;
    {
        CSettings &settings = CSettings::GetInstance();
        std::lock_guard guard(settings);
        const CSettings::CTimelines timelines = settings.GetTimelines();
        home = timelines.m_bHome;
        mention = timelines.m_bMention;
        listIds = timelines.m_listIds;
        token = WideToUtf8(settings.GetOAuthToken());
        tokenSecret = WideToUtf8(settings.GetOAuthTokenSecret());
        screenName = WideToUtf8(settings.GetScreenName());
    }

    const std::shared_ptr<const CAppConfig> config = configs.Get();
    LogRound(*config, home, mention, listIds, !token.empty());
    // Without a usable configuration a request would go to no server of the user's choosing.
    if (config->GetError() != CAppConfig::Error::None)
        return;
    const std::string restBase = config->GetRestBase();
    if (home)
        FetchTimeline(stop, *config, Endpoints::HomeTimeline(restBase), sinceIds.m_strHome, token,
                      tokenSecret);
    if (stop.IsSet())
        return;
    if (mention)
        FetchTimeline(stop, *config, Endpoints::Mentions(restBase), sinceIds.m_strMention, token,
                      tokenSecret);
    for (const QString &listId : listIds) {
        if (stop.IsSet())
            return;
        const std::string url = Endpoints::ListStatuses(restBase, screenName, WideToUtf8(listId));
        QString since = sinceIds.m_mapLists.value(listId);
        FetchTimeline(stop, *config, url, since, token, tokenSecret);
        stop.Commit([&] { sinceIds.m_mapLists.insert(listId, since); });
    }
}
