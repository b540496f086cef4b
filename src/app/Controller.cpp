// SPDX-License-Identifier: MIT
#include "app/Controller.h"

#include "account/Authorization.h"
#include "app/AppIcon.h"
#include "display/SpriteBuilder.h"
#include "display/Tweets.h"
#include "platform/GlobalKeys.h"
#include "platform/Texts.h"
#include "service/Icons.h"
#include "settings/AppConfigStore.h"

#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QKeySequence>
#include <QStringList>

#include <utility>

namespace {

// What the poller posts when its run ended because the server refused the account.
const int AccountRefusedEvent = QEvent::registerEventType();
// What the poller posts when a server renewed the account's session.
const int AccountRenewedEvent = QEvent::registerEventType();

// The ids the global keys are grabbed under.
enum GlobalKeyId { PauseKeyId, HideKeyId };

// Queued system lines may outlive the controller that queued them (tests make several in one
// process), so their picture lives as long as the process.
const QImage &GetSystemTweetImage()
{
    // Loaded on the first system line and shared by later ones, since copies of a QImage share
    // their pixels. The pixmap step needs the application object, so the first call must come
    // after it exists.
    static const QImage image = LoadAppIcon().pixmap(48, 48).toImage();
    return image;
}

} // namespace

// Tells only that a token is stored, not that the server still takes it: OnAccountRefused stops
// polling but leaves the token in place.
bool CController::IsAuthorized(const CSettings &settings)
{
    // An OAuth 2 bearer token comes without a secret.
    return !settings.GetOAuthToken().isEmpty();
}

// Compares the start of the name, so "wayland" and "wayland-egl" are both turned down while "xcb"
// passes.
bool CController::CanShowBandOn(const QString &platformName)
{
    return !platformName.startsWith(QLatin1String("wayland"));
}

// Members are built in the header's order, not in the order of this list: m_pIcons and m_pRenewals
// must stay declared ahead of m_StatusPopThread, which is given both.
CController::CController(CSettings &settings, CStatusPopThread::MakeService makeService)
    : m_settings(settings), m_pIcons(std::make_shared<CIcons>(CSpriteBuilder::IconWidth)),
      m_pRenewals(std::make_shared<CAccountRenewals>()),
      m_StatusPopThread(CAppConfigStore::GetInstance(), m_pIcons, std::move(makeService),
                        m_pRenewals)
{
    // Both report by events to this object, so event() handles them on the controller's own
    // thread.
    m_StatusPopThread.NotifyOnRefusal(this, AccountRefusedEvent);
    m_pRenewals->NotifyTo(this, AccountRenewedEvent);
    // ApplySettings acts only on changes, so the band's starting values are set here by hand. The
    // screen and the position wait for AttachBandWindow.
    m_Band.SetKeywordColors(settings.GetKeywordColors());
    m_Band.SetFont(settings.GetBandFont());
    m_Band.SetSpeed(settings.GetSpeed());
    connect(&settings, &CSettings::Changed, this, &CController::ApplySettings);
    connect(&m_WakeListener, &CWakeListener::Woken, this,
            [this] { m_StatusPopThread.PollNow(); });
    GrabBandKeys();
}

CController::~CController()
{
    // A run left behind may still renew; nothing may be posted to this any more.
    m_pRenewals->NotifyTo(nullptr, 0);
    StopWorkers();
    // A renewal event still queued for this object is dropped with it, so pairs not yet taken are
    // stored here, after the poller was told to stop.
    StoreRenewedAccounts();
}

void CController::AttachBandWindow(CBandWindow *window)
{
    // Kept even when the window is not shown below, so later settings changes still reach it. The
    // controller does not own it: DetachBandWindow must be called before the window goes.
    m_pBandWindow = window;
    if (!CanShowBandOn(QGuiApplication::platformName()))
        return;
    window->SetScreenName(m_settings.GetScreen());
    if (!window->Create())
        return;
    window->SetVertPos(m_settings.GetVertPos());
    // SetBandHidden may have run before there was a window; then it could only set the flag and
    // hold the band, and the window catches up here.
    if (m_bBandHidden)
        window->SetHidden(true);
    // Comes last, as the band's thread draws into the window just created. On the early returns
    // above it never starts.
    m_Band.Start();
}

void CController::DetachBandWindow(const CBandWindow *window)
{
    // The comparison keeps a late detach of an earlier window from clearing the one attached
    // since. Ending the band's thread is left to StopWorkers.
    if (window == m_pBandWindow)
        m_pBandWindow = nullptr;
}

void CController::Start()
{
    if (m_bPolling)
        return;
    // Set before the signal goes out, so a slot that asks IsPolling gets the new state.
    m_bPolling = true;
    m_StatusPopThread.Start();
    m_Band.SetStarted(true);
    emit PollingChanged(true);
}

void CController::Stop()
{
    if (!m_bPolling)
        return;
    // Cleared first, so a nested call to Stop returns at the check above.
    m_bPolling = false;
    m_StatusPopThread.Stop();
    // The user may sign out or in next: a pair renewed before the stop is stored first.
    StoreRenewedAccounts();
    m_Band.SetStarted(false);
    emit PollingChanged(false);
}

void CController::SetBandPaused(bool paused)
{
    if (paused == m_bBandPaused)
        return;
    m_bBandPaused = paused;
    // Either flag alone holds the band: ending the pause of a band that is still hidden gives
    // SetHeld(false || true), and it stays held.
    m_Band.SetHeld(m_bBandPaused || m_bBandHidden);
    emit BandStateChanged();
}

void CController::SetBandHidden(bool hidden)
{
    if (hidden == m_bBandHidden)
        return;
    m_bBandHidden = hidden;
    // Held before the window goes, so no frame is drawn for a hidden window.
    m_Band.SetHeld(m_bBandPaused || m_bBandHidden);
    // Without a window, or on Wayland, the flag, the hold and the signal still take effect; only
    // the window call is left out.
    if (m_pBandWindow != nullptr && CanShowBandOn(QGuiApplication::platformName()))
        m_pBandWindow->SetHidden(hidden);
    emit BandStateChanged();
}

void CController::GrabBandKeys()
{
    const CSettings::CBandKeys keys = m_settings.GetBandKeys();
    // The X connection that grabs them is opened only once a key is set.
    if (m_pGlobalKeys == nullptr) {
        // On this return m_pGlobalKeys stays null, so the next change of the keys tries again.
        // Once made, the object is kept, and a key cleared later reaches Set as an empty sequence.
        if ((keys.m_strPause.isEmpty() && keys.m_strHide.isEmpty())
            || !CGlobalKeys::IsSupported(QGuiApplication::platformName()))
            return;
        m_pGlobalKeys = std::make_unique<CGlobalKeys>();
        connect(m_pGlobalKeys.get(), &CGlobalKeys::Pressed, this, &CController::OnGlobalKey);
    }
    // Both keys are set each time, even when only one of them changed.
    for (const auto &[id, text] :
        { std::pair { PauseKeyId, keys.m_strPause }, std::pair { HideKeyId, keys.m_strHide } }) {
        // Parsed from the portable form, which does not vary with the system's language; the
        // native form is used only in the message.
        const QKeySequence sequence(text, QKeySequence::PortableText);
        if (m_pGlobalKeys->Set(id, sequence) == CGlobalKeys::Grab::Taken)
            AddSystemTweet(
                LoadText(TextId::GlobalKeyTaken).arg(sequence.toString(QKeySequence::NativeText)));
    }
}

// Toggles through the public setters, so the hold, the window and BandStateChanged follow just as
// they do for other callers.
void CController::OnGlobalKey(int id)
{
    if (id == PauseKeyId)
        SetBandPaused(!m_bBandPaused);
    else if (id == HideKeyId)
        SetBandHidden(!m_bBandHidden);
}

QString CController::DescribeBand(bool paused, bool hidden)
{
    QStringList lines;
    if (paused)
        lines << LoadText(TextId::BandPausedTip);
    if (hidden)
        lines << LoadText(TextId::BandHiddenTip);
    // With both flags set the pause line comes first and the hidden line below it; with neither,
    // joining the empty list gives an empty string.
    return lines.join(u'\n');
}

bool CController::event(QEvent *event)
{
    // The event only says that something was renewed; the pairs themselves wait in m_pRenewals.
    // The types are registered at run time, so they cannot be case labels of a switch.
    if (event->type() == AccountRenewedEvent) {
        StoreRenewedAccounts();
        return true;
    }
    if (event->type() != AccountRefusedEvent)
        return QObject::event(event);
    OnAccountRefused();
    return true;
}

void CController::StoreRenewedAccounts()
{
    for (const CAccountRenewals::CRenewal &renewal : m_pRenewals->Take())
        CAuthorization::StoreRenewedAccount(renewal.m_was, renewal.m_now);
}

void CController::OnAccountRefused()
{
    // Does nothing if polling ended before this event was handled; the line below is added all the
    // same.
    Stop();
    AddSystemTweet(LoadText(TextId::AccountRefused));
}

void CController::ApplySettings(CSettings::Changes changes)
{
    using Change = CSettings::Change;
    if (m_pBandWindow != nullptr) {
        if (changes.testFlag(Change::Screen))
            m_pBandWindow->SetScreenName(m_settings.GetScreen());
        if (changes.testFlag(Change::VertPos))
            m_pBandWindow->SetVertPos(m_settings.GetVertPos());
    }
    if (changes.testFlag(Change::KeywordColors))
        m_Band.SetKeywordColors(m_settings.GetKeywordColors());
    if (changes.testFlag(Change::BandFont)) {
        // An attached window gets the font in place of m_Band, because its height has to change
        // along with the band's.
        if (m_pBandWindow != nullptr)
            m_pBandWindow->SetBandFont(m_settings.GetBandFont());
        else
            m_Band.SetFont(m_settings.GetBandFont());
    }
    if (changes.testFlag(Change::Speed))
        m_Band.SetSpeed(m_settings.GetSpeed());
    if (changes.testFlag(Change::BandKeys))
        GrabBandKeys();
    if (changes.testFlag(Change::Timelines)) {
        // Each timeline starts over with its latest statuses.
        if (m_bPolling) {
            // Uses the poller's own Stop and Start, so m_bPolling stays true and no PollingChanged
            // is sent for the short break. The since_ids are reset between the two, so the new run
            // begins without the old ones.
            m_StatusPopThread.Stop();
            m_StatusPopThread.ResetSinceIds();
            m_StatusPopThread.Start();
        } else {
            m_StatusPopThread.ResetSinceIds();
        }
        CTweets::GetInstance().Clear();
    }
}

void CController::AddSampleTweet()
{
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
    // The queue takes ownership, and tweet is null afterwards. Polling is not looked at, so the
    // line is queued while stopped too.
    CTweets::GetInstance().PushFront(std::move(tweet));
}

void CController::AddStartedTweet(const QString &appName, const QString &version)
{
    // Both values go in by one arg call, so a "%2" inside the name would not be replaced by the
    // version.
    AddSystemTweet(LoadText(TextId::StartedTweet).arg(appName, version));
}

void CController::StopWorkers()
{
    // Goes past Stop, which would emit PollingChanged and store renewed accounts; the destructor
    // does the storing itself afterwards. Start does not bring the band's thread back, only
    // AttachBandWindow does.
    m_StatusPopThread.Stop();
    m_bPolling = false;
    m_Band.Stop();
}

void CController::ClearIcons()
{
    // Empties the cache but keeps the object, which the poller's runs may still share.
    m_pIcons->Clear();
}
