// SPDX-License-Identifier: MIT
#pragma once

#include "display/BandThread.h"
#include "service/StatusPopThread.h"

#include <QFlags>
#include <QObject>
#include <QString>
#include <QStringList>

class CIcons;
class CSettings;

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
    };

    // What a change of the settings touched that the workers follow.
    enum class SettingChange
    {
        Screen = 0x1,
        VertPos = 0x2,
        // The home timeline, the mentions or the lists.
        Timelines = 0x4,
    };
    Q_DECLARE_FLAGS(SettingChanges, SettingChange)

    // The settings the workers follow, read under the settings' lock, to tell what changed.
    struct CFollowedSettings
    {
        QString m_strScreen;
        int m_nVertPos = 0;
        bool m_bHome = false;
        bool m_bMention = false;
        QStringList m_listIds;
    };
    static CFollowedSettings ReadFollowedSettings();
    static SettingChanges Compare(const CFollowedSettings &before, const CFollowedSettings &after);

    // The settings hold an account's token and token secret.
    static bool IsAuthorized(const CSettings &settings);
    // Only an X11 window can be kept above the others and in place; a Wayland client cannot.
    static bool CanShowBandOn(const QString &platformName);

    CController();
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
    // Applies what one confirmed change of the settings touched, then shows a sample line in
    // the band's new look.
    void ApplySettings(SettingChanges changes);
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

    CStatusPopThread &GetStatusPopThread() { return m_StatusPopThread; }
    CBandThread &GetBand() { return m_Band; }

signals:
    void PollingChanged(bool polling);

private:
    CStatusPopThread m_StatusPopThread;
    CBandThread m_Band;
    CIcons &m_Icons;
    CBandWindow *m_pBandWindow = nullptr;
    bool m_bPolling = false;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(CController::SettingChanges)
