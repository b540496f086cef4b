// SPDX-License-Identifier: MIT
#include "app/Controller.h"

#include "app/AppIcon.h"
#include "display/Tweets.h"
#include "platform/Helpers.h"
#include "platform/Texts.h"
#include "service/Icons.h"
#include "settings/AppConfigStore.h"
#include "settings/Settings.h"

#include <QGuiApplication>
#include <QImage>

#include <mutex>

namespace {

// Queued system lines may outlive the controller that queued them (tests make several in one
// process), so their picture lives as long as the process.
const QImage &GetSystemTweetImage()
{
    static const QImage image = LoadAppIcon().pixmap(48, 48).toImage();
    return image;
}

} // namespace

CController::CFollowedSettings CController::ReadFollowedSettings()
{
    CSettings &settings = CSettings::GetInstance();
    std::lock_guard guard(settings);
    return { settings.m_strScreen, settings.m_nVertPos, settings.m_bHome, settings.m_bMention,
             settings.m_listIds };
}

CController::SettingChanges CController::Compare(const CFollowedSettings &before,
                                                 const CFollowedSettings &after)
{
    SettingChanges changes;
    changes.setFlag(SettingChange::Screen, before.m_strScreen != after.m_strScreen);
    changes.setFlag(SettingChange::VertPos, before.m_nVertPos != after.m_nVertPos);
    changes.setFlag(SettingChange::Timelines,
                    before.m_bHome != after.m_bHome || before.m_bMention != after.m_bMention
                        || !IsSameStringArray(before.m_listIds, after.m_listIds));
    return changes;
}

bool CController::IsAuthorized(const CSettings &settings)
{
    return !settings.GetOAuthToken().isEmpty() && !settings.GetOAuthTokenSecret().isEmpty();
}

bool CController::CanShowBandOn(const QString &platformName)
{
    return !platformName.startsWith(QLatin1String("wayland"));
}

CController::CController()
    : m_StatusPopThread(CAppConfigStore::GetInstance()), m_Icons(CIcons::GetInstance())
{
    m_Band.GetSpriteBuilder().SetKeywordColorLookup([](const QString &name, const QString &text) {
        return CSettings::GetInstance().GetKeywordColor(name, text);
    });
}

CController::~CController()
{
    StopWorkers();
}

void CController::AttachBandWindow(CBandWindow *window)
{
    m_pBandWindow = window;
    if (!CanShowBandOn(QGuiApplication::platformName()))
        return;
    const CFollowedSettings settings = ReadFollowedSettings();
    window->SetScreenName(settings.m_strScreen);
    if (!window->Create())
        return;
    window->SetVertPos(settings.m_nVertPos);
    m_Band.Start();
}

void CController::DetachBandWindow(const CBandWindow *window)
{
    if (window == m_pBandWindow)
        m_pBandWindow = nullptr;
}

void CController::Start()
{
    if (m_bPolling)
        return;
    m_bPolling = true;
    m_StatusPopThread.Start();
    m_Band.m_bStarted = true;
    emit PollingChanged(true);
}

void CController::Stop()
{
    if (!m_bPolling)
        return;
    m_bPolling = false;
    m_StatusPopThread.Stop();
    m_Band.m_bStarted = false;
    emit PollingChanged(false);
}

void CController::ApplySettings(SettingChanges changes)
{
    const CFollowedSettings settings = ReadFollowedSettings();
    if (m_pBandWindow != nullptr) {
        if (changes.testFlag(SettingChange::Screen))
            m_pBandWindow->SetScreenName(settings.m_strScreen);
        if (changes.testFlag(SettingChange::VertPos))
            m_pBandWindow->SetVertPos(settings.m_nVertPos);
    }
    if (changes.testFlag(SettingChange::Timelines)) {
        // Each timeline starts over with its latest statuses.
        if (m_bPolling) {
            m_StatusPopThread.Stop();
            m_StatusPopThread.ResetSinceIds();
            m_StatusPopThread.Start();
        } else {
            m_StatusPopThread.ResetSinceIds();
        }
        CTweets::GetInstance().Clear();
    }
    AddSystemTweet(LoadText(TextId::SampleTweet));
}

void CController::ForgetSinceIds()
{
    m_StatusPopThread.ResetSinceIds();
}

void CController::AddSystemTweet(const QString &text)
{
    auto tweet = std::make_unique<CTweet>();
    tweet->m_strName = LoadText(TextId::SystemName);
    tweet->m_strText = text;
    tweet->m_image = GetSystemTweetImage();
    tweet->m_bSystem = true;
    CTweets::GetInstance().PushFront(std::move(tweet));
}

void CController::AddStartedTweet(const QString &appName, const QString &version)
{
    AddSystemTweet(LoadText(TextId::StartedTweet).arg(appName, version));
}

void CController::StopWorkers()
{
    m_StatusPopThread.Stop();
    m_bPolling = false;
    m_Band.Stop();
}

void CController::ClearIcons()
{
    m_Icons.Clear();
}
