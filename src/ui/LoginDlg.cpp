// SPDX-License-Identifier: MIT
#include "ui/LoginDlg.h"

#include "app/AppIcon.h"
#include "app/Controller.h"
#include "display/Tweets.h"
#include "platform/Texts.h"
#include "platform/VersionInfo.h"
#include "service/PollHealth.h"
#include "service/RecentPosts.h"
#include "service/Services.h"
#include "settings/AppConfigStore.h"
#include "settings/Settings.h"
#include "ui/AuthorizationWaitDlg.h"
#include "ui/DialogLayout.h"
#include "ui/MessageBox.h"
#include "ui/PinDlg.h"
#include "ui/RecentDlg.h"
#include "ui/resource.h"
#include "ui/ServerDlg.h"
#include "ui/SettingDlg.h"

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>

CLoginDlg::CButtonStates CLoginDlg::GetButtonStates(bool polling, bool authorized)
{
    CButtonStates states;
    states.m_bAuthorize = !polling;
    states.m_bStart = !polling && authorized;
    states.m_bStop = polling;
    states.m_bSetting = authorized;
    // A new server forgets the token pair the poller uses.
    states.m_bServer = !polling;
    states.m_bForget = !polling && authorized;
    return states;
}

QString CLoginDlg::GetAppName()
{
    return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
}

CLoginDlg::CLoginDlg(CController &controller, QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                         Qt::WindowStaysOnTopHint),
      m_controller(controller), m_MessageDlg(controller.GetBand())
{
    setObjectName(CDialogLayout::ObjectName(IDD_LOGIN_DIALOG));
    CDialogLayout layout(this, 8, 249, 138);
    auto addButton = [&](const QString &text, int id, int x, int y, int w, int h) {
        auto *button = layout.Add(new QPushButton(text), id, x, y, w, h);
        // Enter must never press a button of this window.
        button->setAutoDefault(false);
        return button;
    };
    m_pStartButton = addButton(LoadText(TextId::StartButton), IDC_START, 192, 7, 50, 14);
    m_pStopButton = addButton(LoadText(TextId::StopButton), IDC_STOP, 192, 26, 50, 14);
    // In the free space above Settings, before it in the tab order as on the screen.
    m_pServerButton = addButton(LoadText(TextId::ServerButton), IDC_SERVER, 192, 62, 50, 14);
    m_pSettingButton = addButton(LoadText(TextId::SettingButton), IDC_SETTING, 192, 81, 50, 14);
    layout.Add(new QGroupBox(LoadText(TextId::AccountGroup)), IDC_STATIC, 7, 7, 177, 89);
    m_pAuthorizeButton =
        addButton(LoadText(TextId::AuthorizeButton), IDC_AUTHORIZE, 18, 22, 137, 14);
    layout.Add(new QLabel(LoadText(TextId::AuthorizedAccountLabel)), IDC_STATIC, 18, 44, 118,
               8);
    m_pScreenNameEdit = layout.Add(new QLineEdit, IDC_SCREEN_NAME, 18, 54, 157, 14);
    m_pScreenNameEdit->setReadOnly(true);
    // In the free space under the name it forgets.
    m_pForgetButton = addButton(LoadText(TextId::ForgetButton), IDC_FORGET, 18, 74, 90, 14);
    m_pPauseButton = addButton(LoadText(TextId::PauseBandButton), IDC_PAUSE_BAND, 7, 101, 60, 14);
    m_pHideButton = addButton(LoadText(TextId::HideBandButton), IDC_HIDE_BAND, 70, 101, 60, 14);
    m_pPauseButton->setCheckable(true);
    m_pHideButton->setCheckable(true);
    m_pRecentButton =
        addButton(LoadText(TextId::RecentPostsButton), IDC_RECENT, 192, 101, 50, 14);
    // The button's room takes a short word only; the window's own name says what it opens.
    m_pRecentButton->setToolTip(LoadText(TextId::RecentPosts));
    m_pRecentButton->setAccessibleName(LoadText(TextId::RecentPosts));
    m_pPollHealthLabel = layout.Add(new QLabel, IDC_POLL_HEALTH, 7, 120, 235, 16);
    m_pPollHealthLabel->setWordWrap(true);
    layout.FinishTabOrder();

    connect(m_pStartButton, &QPushButton::clicked, this, &CLoginDlg::OnStart);
    connect(m_pStopButton, &QPushButton::clicked, this, &CLoginDlg::OnStop);
    connect(m_pSettingButton, &QPushButton::clicked, this, &CLoginDlg::OnSetting);
    connect(m_pAuthorizeButton, &QPushButton::clicked, this, &CLoginDlg::OnAuthorize);
    connect(m_pServerButton, &QPushButton::clicked, this, &CLoginDlg::OnServer);
    connect(m_pForgetButton, &QPushButton::clicked, this, &CLoginDlg::OnForget);
    connect(m_pRecentButton, &QPushButton::clicked, this, &CLoginDlg::OnRecent);
    connect(&m_controller, &CController::PollingChanged, this, &CLoginDlg::UpdateButtons);
    connect(m_pPauseButton, &QPushButton::clicked, &m_controller, &CController::SetBandPaused);
    connect(m_pHideButton, &QPushButton::clicked, &m_controller, &CController::SetBandHidden);
    connect(&m_controller, &CController::BandStateChanged, this, &CLoginDlg::ShowBandState);

    OnInitDialog();
}

CLoginDlg::~CLoginDlg()
{
    OnDestroy();
}

void CLoginDlg::OnInitDialog()
{
    CVersionInfo version;
    version.Load(QCoreApplication::applicationFilePath());
    m_strCaption = QStringLiteral("%1 Ver.%2").arg(GetAppName(), version.GetFileVersion());
    setWindowTitle(m_strCaption);

    const QIcon icon = LoadAppIcon();
    setWindowIcon(icon);

    m_pTrayMenu = std::make_unique<QMenu>();
    m_pPauseAction = m_pTrayMenu->addAction(LoadText(TextId::PauseBandButton));
    m_pPauseAction->setObjectName(CDialogLayout::ObjectName(ID_TRAY_PAUSE_BAND));
    m_pHideAction = m_pTrayMenu->addAction(LoadText(TextId::HideBandButton));
    m_pHideAction->setObjectName(CDialogLayout::ObjectName(ID_TRAY_HIDE_BAND));
    for (QAction *action : { m_pPauseAction, m_pHideAction })
        action->setCheckable(true);
    connect(m_pPauseAction, &QAction::triggered, &m_controller, &CController::SetBandPaused);
    connect(m_pHideAction, &QAction::triggered, &m_controller, &CController::SetBandHidden);
    QAction *recent = m_pTrayMenu->addAction(LoadText(TextId::RecentPosts));
    recent->setObjectName(CDialogLayout::ObjectName(ID_TRAY_RECENT));
    connect(recent, &QAction::triggered, this, &CLoginDlg::OnRecent);
    QAction *show = m_pTrayMenu->addAction(LoadText(TextId::TrayShow));
    show->setObjectName(CDialogLayout::ObjectName(ID_TRAY_SHOW));
    m_pTrayMenu->addSeparator();
    QAction *exit = m_pTrayMenu->addAction(LoadText(TextId::TrayExit));
    exit->setObjectName(CDialogLayout::ObjectName(ID_TRAY_EXIT));
    connect(show, &QAction::triggered, this, &CLoginDlg::OnShow);
    connect(exit, &QAction::triggered, this, &CLoginDlg::OnExit);
    m_pNotifyIcon = std::make_unique<QSystemTrayIcon>(icon);
    m_pNotifyIcon->setToolTip(GetAppName().left(127));
    m_pNotifyIcon->setContextMenu(m_pTrayMenu.get());
    connect(m_pNotifyIcon.get(), &QSystemTrayIcon::activated, this, &CLoginDlg::OnTrayNotify);
    m_pNotifyIcon->show();

    // The band belongs to the same hidden owner as this window, keeping its own window flags.
    if (parentWidget() != nullptr)
        m_MessageDlg.setParent(parentWidget(), m_MessageDlg.windowFlags());
    m_controller.AttachBandWindow(&m_MessageDlg);

    if (const QScreen *screen = this->screen()) {
        QRect frame = rect();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    ShowAccount();
    UpdateButtons();
    ShowBandState();

    m_controller.AddStartedTweet(GetAppName(), version.GetFileVersion());

    m_BacklogTimer.setInterval(1000);
    connect(&m_BacklogTimer, &QTimer::timeout, this, &CLoginDlg::UpdateBacklog);
    m_BacklogTimer.start();
}

void CLoginDlg::UpdateBacklog()
{
    // A timeline busier than the band grows the queue up to its bound, then loses its oldest
    // lines: the user sees both.
    const std::size_t waiting = CTweets::GetInstance().GetCount();
    const std::size_t dropped = CTweets::GetInstance().GetDroppedCount();
    const bool shown = waiting > BacklogShownAbove;
    const QString count = QString::number(waiting);
    const auto backlog = [&](TextId text, TextId droppedText, const QString &name) {
        if (!shown)
            return name;
        if (dropped == 0)
            return LoadText(text).arg(name, count);
        return LoadText(droppedText).arg(name, count, QString::number(dropped));
    };
    const QString health = PollHealthText(m_controller.GetStatusPopThread().GetHealth());
    if (m_pPollHealthLabel->text() != health)
        m_pPollHealthLabel->setText(health);
    if (m_pNotifyIcon != nullptr) {
        QString name = GetAppName();
        if (!health.isEmpty())
            name += u'\n' + health;
        QString tip = backlog(TextId::BacklogToolTip, TextId::BacklogDroppedToolTip, name);
        if (const QString band
            = CController::DescribeBand(m_controller.IsBandPaused(), m_controller.IsBandHidden());
            !band.isEmpty())
            tip += u'\n' + band;
        // Setting it reaches the tray over the session bus, so only when it changes.
        if (m_pNotifyIcon->toolTip() != tip.left(127))
            m_pNotifyIcon->setToolTip(tip.left(127));
    }
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        const QString title =
            backlog(TextId::BacklogTitle, TextId::BacklogDroppedTitle, m_strCaption);
        if (windowTitle() != title)
            setWindowTitle(title);
    }
}

void CLoginDlg::UpdateButtons()
{
    const CSettings &settings = CSettings::GetInstance();
    const CButtonStates states =
        GetButtonStates(m_controller.IsPolling(), CController::IsAuthorized(settings));
    m_pAuthorizeButton->setEnabled(states.m_bAuthorize);
    m_pStartButton->setEnabled(states.m_bStart);
    m_pStopButton->setEnabled(states.m_bStop);
    m_pSettingButton->setEnabled(states.m_bSetting);
    m_pServerButton->setEnabled(states.m_bServer);
    m_pForgetButton->setEnabled(states.m_bForget);
}

void CLoginDlg::ShowBandState()
{
    const bool paused = m_controller.IsBandPaused();
    const bool hidden = m_controller.IsBandHidden();
    m_pPauseButton->setChecked(paused);
    m_pHideButton->setChecked(hidden);
    if (m_pPauseAction != nullptr) {
        m_pPauseAction->setChecked(paused);
        m_pHideAction->setChecked(hidden);
    }
    UpdateBacklog();
}

void CLoginDlg::ShowAccount()
{
    const CSettings &settings = CSettings::GetInstance();
    // A name beside a disabled Start would leave the user guessing why.
    const bool unreadable =
        !CController::IsAuthorized(settings) && settings.IsStoredTokenUnreadable();
    m_pScreenNameEdit->setText(unreadable ? LoadText(TextId::StoredTokenUnreadable)
                                          : settings.GetScreenName());
}

void CLoginDlg::OnStart()
{
    m_controller.Start();
}

void CLoginDlg::OnStop()
{
    m_controller.Stop();
}

void CLoginDlg::OnSetting()
{
    CSettingDlg dlg(this);
    if (dlg.exec() != QDialog::Accepted)
        return;
    // The dialog's save announced the change; the band and the poller have followed it.
    m_controller.AddSampleTweet();
}

void CLoginDlg::ShowMessage(const QString &text)
{
    ShowMessageBox(this, text);
}

bool CLoginDlg::RunStep(const CAuthorization::Step &step)
{
    // The requests run on a worker, so the band keeps moving and the user can cancel them.
    return CAuthorizationWaitDlg::RunStep(this, step);
}

void CLoginDlg::OnAuthorize()
{
    // A Bluesky account has no page to open in a browser: it signs in again with an app password
    // in the server settings, its handle filled in.
    if (CAppConfigStore::GetInstance().Get()->GetKind() == CAppConfig::KindBluesky) {
        OnServer();
        return;
    }
    const auto askPin = [this](const CAuthorization::CPinQuestion &question, QString &pin) {
        SetTopmost(false);
        const bool ok = CPinDlg::Ask(this, question, pin);
        SetTopmost(true);
        m_MessageDlg.raise();
        return ok;
    };
    CAuthorization authorization;
    authorization.Run(askPin, [this](const QString &text) { ShowMessage(text); },
                      [this](const CAuthorization::Step &step) { return RunStep(step); });
    ShowAccount();
    UpdateButtons();
}

void CLoginDlg::OnForget()
{
    if (m_controller.IsPolling())
        return;
    CAuthorization().Forget([this](const QString &text) { ShowMessage(text); },
                            [this](const CAuthorization::Step &step) { return RunStep(step); });
    ShowAccount();
    UpdateButtons();
}

void CLoginDlg::OnServer()
{
    if (m_controller.IsPolling())
        return;
    // The account belongs to the server in use now: a new one forgets it, and it is ended where
    // it was issued.
    const std::shared_ptr<const CAppConfig> previous = CAppConfigStore::GetInstance().Get();
    const CAccount account = Services::StoredAccount(CSettings::GetInstance());
    CServerDlg dlg(CAppConfigStore::GetInstance(), CAppConfig::SavePath(), this);
    if (dlg.exec() != QDialog::Accepted || !dlg.IsAccountCleared())
        return;
    m_controller.ForgetSinceIds();
    ShowAccount();
    UpdateButtons();
    if (!account.m_strToken.isEmpty()) {
        CAuthorization().Revoke(*previous, account,
                                [this](const QString &text) { ShowMessage(text); },
                                [this](const CAuthorization::Step &step) { return RunStep(step); });
    }
}

void CLoginDlg::OfferServerSetup()
{
    if (CAppConfigStore::GetInstance().Get()->GetError() == CAppConfig::Error::MissingApiBase)
        OnServer();
}

void CLoginDlg::SetTopmost(bool topmost)
{
    // QWidget::setWindowFlag would hide the window, and hiding it ends the program's run; only
    // the stacking of the native window is changed.
    overrideWindowFlags(topmost ? windowFlags() | Qt::WindowStaysOnTopHint
                                : windowFlags() & ~Qt::WindowStaysOnTopHint);
    if (QWindow *window = windowHandle()) {
        window->setFlag(Qt::WindowStaysOnTopHint, topmost);
        if (topmost && isVisible())
            window->raise();
    }
}

void CLoginDlg::OnShow()
{
    showNormal();
    raise();
    activateWindow();
}

void CLoginDlg::OnRecent()
{
    if (m_pRecentDlg == nullptr)
        m_pRecentDlg = new CRecentDlg(CRecentPosts::GetInstance(), this);
    m_pRecentDlg->showNormal();
    m_pRecentDlg->raise();
    m_pRecentDlg->activateWindow();
}

void CLoginDlg::OnExit()
{
    // A dialog opened from here runs an event loop of its own inside this window's: end those
    // first, the innermost first, or the program would end only once the user had closed them.
    const QList<QDialog *> dialogs = findChildren<QDialog *>();
    for (auto dialog = dialogs.rbegin(); dialog != dialogs.rend(); ++dialog)
        (*dialog)->reject();
    reject();
}

void CLoginDlg::OnTrayNotify(QSystemTrayIcon::ActivationReason reason)
{
    // The context menu opens by itself on the right button.
    if (reason == QSystemTrayIcon::Trigger)
        OnShow();
}

void CLoginDlg::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void CLoginDlg::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange || !isMinimized())
        return;
    // Without a tray a hidden window could never be brought back: minimise normally then.
    if (m_pNotifyIcon != nullptr && QSystemTrayIcon::isSystemTrayAvailable()) {
        QTimer::singleShot(0, this, [this] {
            setWindowState(windowState() & ~Qt::WindowMinimized);
            hide();
        });
    }
}

void CLoginDlg::closeEvent(QCloseEvent *event)
{
    // The close box ends the program, like Escape.
    event->accept();
    reject();
}

void CLoginDlg::done(int result)
{
    QDialog::done(result);
    OnDestroy();
}

void CLoginDlg::OnDestroy()
{
    if (m_bDestroyed)
        return;
    m_bDestroyed = true;
    m_BacklogTimer.stop();
    if (m_pNotifyIcon != nullptr)
        m_pNotifyIcon->hide();
    m_pNotifyIcon.reset();
    // The render thread stops before the band's window goes.
    m_controller.StopWorkers();
    m_controller.DetachBandWindow(&m_MessageDlg);
    m_MessageDlg.hide();
}
