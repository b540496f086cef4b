// SPDX-License-Identifier: MIT
#pragma once

#include "app/WakeListener.h"
#include "display/BandThread.h"
#include "service/StatusPopThread.h"
#include "settings/Settings.h"

#include <QObject>
#include <QString>

#include <memory>

class CGlobalKeys;
class CIcons;

// The program's workers and what drives them: the poller, the band's render thread and the icon
// cache. Starts and stops polling, applies what the user changed in the settings and posts the
// program's own lines. The windows show its state and call it.
class CController : public QObject
{
    Q_OBJECT

public:
    // The band's window as the controller sees it.
    class CBandWindow
    {
    public:
        virtual ~CBandWindow() = default;
        virtual void SetScreenName(const QString &name) = 0;
        virtual void SetVertPos(int percent) = 0;
        // Places and shows the window; false when it cannot be shown.
        virtual bool Create() = 0;
        // The band's font is now font: the window takes the band's new height.
        virtual void SetBandFont(const CBandFont &font) = 0;
        // Takes the band off the screen, or puts it back as it was.
        virtual void SetHidden(bool hidden) = 0;
    };

    // The settings hold an account's token.
    static bool IsAuthorized(const CSettings &settings);
    // Only an X11 window can be kept above the others and in place; a Wayland client cannot.
    static bool CanShowBandOn(const QString &platformName);

    // The workers follow what settings announce as changed, for as long as this lives. The poller
    // asks the services makeService gives.
    explicit CController(CSettings &settings,
                         CStatusPopThread::MakeService makeService = Services::Make);
    // Stops every worker.
    ~CController() override;

    // The band's window is put on the chosen screen and position and shown, and the band's
    // thread starts drawing into it. It stays until it is detached.
    void AttachBandWindow(CBandWindow *window);
    void DetachBandWindow(const CBandWindow *window);

    bool IsPolling() const { return m_bPolling; }
    // Nothing happens when polling already is started, or stopped.
    void Start();
    void Stop();
    // A line in the band's look as the settings now have it.
    void AddSampleTweet();
    // The account now belongs to another server: its since_ids mean nothing there.
    void ForgetSinceIds();

    // A line of the program's own, at the head of the queue, shown even while polling is stopped.
    void AddSystemTweet(const QString &text);
    // The greeting: the program's name and version.
    void AddStartedTweet(const QString &appName, const QString &version);

    // Ends the poller and the band's thread. Announces nothing, so it also serves when the
    // display is gone.
    void StopWorkers();
    // The icons hold images: they go before the imaging side does.
    void ClearIcons();

    // A paused band keeps its lines where they are; a hidden one is off the screen and draws
    // nothing. Either way new lines wait in the queue.
    bool IsBandPaused() const { return m_bBandPaused; }
    bool IsBandHidden() const { return m_bBandHidden; }
    void SetBandPaused(bool paused);
    void SetBandHidden(bool hidden);
    // What the tray's tooltip says of the band: empty while it runs and shows.
    static QString DescribeBand(bool paused, bool hidden);

    CStatusPopThread &GetStatusPopThread() { return m_StatusPopThread; }
    CBandThread &GetBand() { return m_Band; }
    CWakeListener &GetWakeListener() { return m_WakeListener; }

signals:
    void PollingChanged(bool polling);
    void BandStateChanged();

protected:
    bool event(QEvent *event) override;

private:
    // The server no longer takes the account's token: polling stops and the band says the
    // account must be authorized again.
    void OnAccountRefused();
    // Stores each pair the poller's runs saw renewed.
    void StoreRenewedAccounts();

    // What a save or reload of the settings changed reaches the band's window, the band and the
    // poller.
    void ApplySettings(CSettings::Changes changes);
    // Grabs the keys the settings name; a key another program holds is said on the band.
    void GrabBandKeys();
    void OnGlobalKey(int id);

    CSettings &m_settings;
    // Shared with the poller's runs, which may outlive this.
    const std::shared_ptr<CIcons> m_pIcons;
    // Shared with the poller's runs too.
    const std::shared_ptr<CAccountRenewals> m_pRenewals;
    CStatusPopThread m_StatusPopThread;
    CBandThread m_Band;
    CBandWindow *m_pBandWindow = nullptr;
    bool m_bPolling = false;
    // A resume from sleep or the network's return polls at once.
    CWakeListener m_WakeListener;
    bool m_bBandPaused = false;
    bool m_bBandHidden = false;
    // Null until a key is set, and where keys cannot be grabbed (not on X11).
    std::unique_ptr<CGlobalKeys> m_pGlobalKeys;
};
