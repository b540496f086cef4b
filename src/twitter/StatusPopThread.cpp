#include "twitter/StatusPopThread.h"

#include "settings/Settings.h"
#include "twitter/AppConfigStore.h"
#include "twitter/Endpoints.h"
#include "twitter/HttpClient.h"
#include "twitter/StatusReader.h"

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

} // namespace

CStatusPopThread::CStatusPopThread(const CAppConfigStore &configs)
    : CStatusPopThread(configs, CalendarSeconds, SleepFor)
{
}

CStatusPopThread::CStatusPopThread(const CAppConfigStore &configs, Clock clock, Sleeper sleep)
    : m_configs(configs), m_clock(std::move(clock)), m_sleep(std::move(sleep))
{
}

CStatusPopThread::~CStatusPopThread()
{
    // Run reaches the fields and Poll of this class, so the thread must end before they go.
    Stop();
}

void CStatusPopThread::ResetSinceIds()
{
    m_strHomeSinceId.clear();
    m_strMentionSinceId.clear();
    m_mapListSinceId.clear();
}

void CStatusPopThread::Run()
{
    std::int64_t last = m_clock();
    bool first = true;
    while (!IsStopRequested()) {
        m_sleep(std::chrono::milliseconds(100));
        if (IsStopRequested())
            break;
        const std::int64_t now = m_clock();
        // Signed and truncating: a clock set back waits until it has passed the last poll again.
        if (!first && (now - last) / 60 < 1)
            continue;
        Poll();
        first = false;
        last = now;
    }
}

void CStatusPopThread::Poll()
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
        home = settings.m_bHome;
        mention = settings.m_bMention;
        listIds = settings.m_listIds;
        token = WideToUtf8(settings.GetOAuthToken());
        tokenSecret = WideToUtf8(settings.GetOAuthTokenSecret());
        screenName = WideToUtf8(settings.GetScreenName());
    }

    // The fields below are written only through this run's stop state: a run that Stop gave up
    // on writes none of them, as this poller may be gone or running again by then.
    CStopState &stop = GetStopState();
    const std::shared_ptr<const CAppConfig> config = m_configs.Get();
    const std::string &apiBase = config->GetApiBase();
    if (home)
        FetchTimeline(stop, *config, Endpoints::HomeTimeline(apiBase), m_strHomeSinceId, token,
                      tokenSecret);
    if (stop.IsSet())
        return;
    if (mention)
        FetchTimeline(stop, *config, Endpoints::Mentions(apiBase), m_strMentionSinceId, token,
                      tokenSecret);
    for (const QString &listId : listIds) {
        if (stop.IsSet())
            return;
        const std::string url = Endpoints::ListStatuses(apiBase, screenName, WideToUtf8(listId));
        QString since = m_mapListSinceId.value(listId);
        FetchTimeline(stop, *config, url, since, token, tokenSecret);
        stop.Commit([&] { m_mapListSinceId.insert(listId, since); });
    }
}
