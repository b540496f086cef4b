// SPDX-License-Identifier: MIT
#pragma once

#include "account/Authorization.h"
#include "ui/MessageDlg.h"

#include <QDialog>
#include <QSystemTrayIcon>
#include <QTimer>

#include <cstddef>
#include <memory>

class CController;
class CRecentDlg;
class QLabel;
class QAction;
class QLineEdit;
class QMenu;
class QPushButton;

// The control window: the authorized account, Start and Stop of the poller, the settings, and
// the tray icon. It owns the band's window; the controller does what its buttons ask.
class CLoginDlg : public QDialog
{
    Q_OBJECT

public:
    // Which buttons a state allows; the window only shows it.
    struct CButtonStates
    {
        bool m_bAuthorize = false;
        bool m_bStart = false;
        bool m_bStop = false;
        bool m_bSetting = false;
        bool m_bServer = false;
        bool m_bForget = false;
        bool operator==(const CButtonStates &) const = default;
    };
    static CButtonStates GetButtonStates(bool polling, bool authorized);

    // controller outlives the window. owner is the hidden host window; the band's window is
    // owned by it too.
    explicit CLoginDlg(CController &controller, QWidget *owner = nullptr);
    ~CLoginDlg() override;

    // More lines waiting than this show in the tray icon's tooltip (and, where there is no
    // tray, the caption).
    static constexpr std::size_t BacklogShownAbove = 3;

    void UpdateButtons();
    // The authorized account's name, or why there is none when a stored token could not be read.
    void ShowAccount();
    // Shows how many lines wait for the band, and how the polling went; a timer calls it every
    // second.
    void UpdateBacklog();

    void OnStart();
    void OnStop();
    void OnSetting();
    void OnAuthorize();
    // Ends the account's authorization on the server and forgets it here.
    void OnForget();
    // The server settings; a new server forgets the account, and ends it on the old server.
    void OnServer();
    // Offers the server settings when nothing is configured yet (the first start).
    void OfferServerSetup();
    void OnShow();
    // The recent posts' window, made at its first opening.
    void OnRecent();
    void OnExit();
    // The buttons and the tray's items show whether the band is paused or hidden.
    void ShowBandState();
    void OnTrayNotify(QSystemTrayIcon::ActivationReason reason);

    CMessageDlg &GetMessageDlg() { return m_MessageDlg; }
    QSystemTrayIcon *GetTrayIcon() const { return m_pNotifyIcon.get(); }

    // The executable's file name without folder and extension.
    static QString GetAppName();

    void done(int result) override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void OnInitDialog();
    void SetTopmost(bool topmost);
    void OnDestroy();
    // How the authorization's steps reach the user from this window.
    void ShowMessage(const QString &text);
    bool RunStep(const CAuthorization::Step &step);

    CController &m_controller;
    CMessageDlg m_MessageDlg;
    std::unique_ptr<QMenu> m_pTrayMenu;
    std::unique_ptr<QSystemTrayIcon> m_pNotifyIcon;
    bool m_bDestroyed = false;
    // The caption without the backlog.
    QString m_strCaption;
    QTimer m_BacklogTimer;

    QPushButton *m_pStartButton = nullptr;
    QPushButton *m_pStopButton = nullptr;
    QPushButton *m_pSettingButton = nullptr;
    QPushButton *m_pAuthorizeButton = nullptr;
    QPushButton *m_pServerButton = nullptr;
    QPushButton *m_pForgetButton = nullptr;
    QPushButton *m_pPauseButton = nullptr;
    QPushButton *m_pHideButton = nullptr;
    QAction *m_pPauseAction = nullptr;
    QAction *m_pHideAction = nullptr;
    QLineEdit *m_pScreenNameEdit = nullptr;
    QPushButton *m_pRecentButton = nullptr;
    // Owned by this window, as its child.
    CRecentDlg *m_pRecentDlg = nullptr;
    QLabel *m_pPollHealthLabel = nullptr;
};
