// SPDX-License-Identifier: MIT
#include "app/Controller.h"
#include "DialogTest.h"
#include "display/Tweets.h"
#include "ModalDriver.h"
#include "QueuedTexts.h"
#include "platform/Translations.h"
#include "ScopedConfigHome.h"
#include "settings/AppConfigStore.h"
#include "settings/Settings.h"
#include "ui/LoginDlg.h"
#include "ui/MessageBox.h"
#include "ui/resource.h"
#include "ui/ServerDlg.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using namespace DialogTest;

namespace {

// The name is the same for each tweet, so tests tell them apart by their text. The queue takes
// ownership.
void PushTweet(const QString &text)
{
    auto tweet = std::make_unique<CTweet>();
    tweet->m_strName = QStringLiteral("hanako_y");
    tweet->m_strText = text;
    CTweets::GetInstance().Push(std::move(tweet));
}

class LoginDlgTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CTweets::GetInstance().Clear();
        // No application configuration: the poller's requests fail at once and quietly.
        for (const char *name : { "CORVANE_API_BASE", "CORVANE_CONSUMER_KEY",
                                  "CORVANE_CONSUMER_SECRET" })
            qunsetenv(name);
        // The settings are one object for the whole process, so an account left by an earlier test
        // would change the button states of this one.
        SetAccount(QString(), QString(), QString());
    }

    void TearDown() override { CTweets::GetInstance().Clear(); }

    // The three values are set independently, which lets a test build half an account, such as a
    // secret without its token. A window that is already open may need ShowAccount before it shows
    // the change.
    static void SetAccount(const QString &token, const QString &secret, const QString &name)
    {
        CSettings &settings = CSettings::GetInstance();
        settings.SetOAuthToken(token);
        settings.SetOAuthTokenSecret(secret);
        settings.SetScreenName(name);
    }

    // The band's own thread would take queued tweets away while the test looks at the queue.
    std::unique_ptr<CLoginDlg> OpenWindow()
    {
        // The controller belongs to the fixture and is shared by the windows a test opens one
        // after another, so each window is ended with reject before the next one is opened.
        auto dlg = std::make_unique<CLoginDlg>(m_controller);
        m_controller.GetBand().Stop();
        dlg->show();
        return dlg;
    }

    static QPushButton *Button(CLoginDlg &dlg, int id) { return Control<QPushButton>(&dlg, id); }

    // Gives the ids of the enabled buttons in the order of the list below, joined by spaces, so
    // that one string compare checks all six buttons at once. After Start is clicked, for example,
    // the result is "1004 1005". Other buttons of the window, such as the one for recent posts,
    // are not looked at.
    static QString EnabledButtons(CLoginDlg &dlg)
    {
        QStringList enabled;
        for (int id :
             { IDC_START, IDC_STOP, IDC_SETTING, IDC_AUTHORIZE, IDC_SERVER, IDC_FORGET }) {
            if (Button(dlg, id)->isEnabled())
                enabled << QString::number(id);
        }
        return enabled.join(QLatin1Char(' '));
    }

    ScopedConfigHome m_configHome;
    MessageRecorder m_recorder;
    // Refers into the recorder, which therefore has to be declared before it.
    QStringList &m_messages = m_recorder.m_messages;
    // Declared last, so it is built once the configuration home is in place and is destroyed
    // before it.
    CController m_controller { CSettings::GetInstance() };
};

TEST_F(LoginDlgTest, ButtonStatesFollowAuthorizationAndPolling)
{
    struct Case
    {
        const char *name;
        bool polling;
        bool authorized;
        CLoginDlg::CButtonStates expected;
    };
    // The last row matters when the token goes away in the middle of polling: one state stays
    // true, so that polling can still be stopped.
    const Case cases[] = {
        { "not authorized", false, false, { true, false, false, false, true, false } },
        { "authorized, stopped", false, true, { true, true, false, true, true, true } },
        { "authorized, polling", true, true, { false, false, true, true, false, false } },
        { "polling after the token went", true, false,
          { false, false, true, false, false, false } },
    };
    // Here the rule is tried as a plain function of two flags; the windows opened below check that
    // the real buttons follow it.
    for (const Case &c : cases)
        EXPECT_EQ(CLoginDlg::GetButtonStates(c.polling, c.authorized), c.expected) << c.name;

    // A secret without its token is no authorization; a bearer token has no secret.
    SetAccount(QString(), QStringLiteral("secret"), QStringLiteral("corvane_demo"));
    auto half = OpenWindow();
    EXPECT_EQ(EnabledButtons(*half), QStringLiteral("1007 1008"));
    half->reject();
    SetAccount(QStringLiteral("bearer"), QString(), QStringLiteral("hanako@example.social"));
    auto bearer = OpenWindow();
    EXPECT_EQ(EnabledButtons(*bearer), QStringLiteral("1000 1005 1007 1008 1009"));
    bearer->reject();

    SetAccount(QString(), QString(), QString());
    auto dlg = OpenWindow();
    EXPECT_EQ(EnabledButtons(*dlg), QStringLiteral("1007 1008"));
    EXPECT_TRUE(Control<QLineEdit>(dlg.get(), IDC_SCREEN_NAME)->text().isEmpty());
    dlg->reject();

    SetAccount(QStringLiteral("token"), QStringLiteral("secret"), QStringLiteral("corvane_demo"));
    dlg = OpenWindow();
    EXPECT_EQ(Control<QLineEdit>(dlg.get(), IDC_SCREEN_NAME)->text(),
              QStringLiteral("corvane_demo"));
    EXPECT_EQ(EnabledButtons(*dlg), QStringLiteral("1000 1005 1007 1008 1009"));
    // The states are read straight after the click, so they have to change within it and not at
    // some later event.
    Button(*dlg, IDC_START)->click();
    EXPECT_EQ(EnabledButtons(*dlg), QStringLiteral("1004 1005"));
    Button(*dlg, IDC_STOP)->click();
    EXPECT_EQ(EnabledButtons(*dlg), QStringLiteral("1000 1005 1007 1008 1009"));
    dlg->reject();
}

TEST_F(LoginDlgTest, StoredTokenThatCannotBeOpenedIsExplained)
{
    CSettings &settings = CSettings::GetInstance();
    const QString path = settings.GetPath();
    // Removed first, so that the file holds nothing but what the block below writes.
    QFile::remove(path);
    {
        // Sealed under a key this user no longer has.
        ScopedConfigHome elsewhere;
        // The path is given outright, so this object writes to the shared settings' file although
        // another configuration home is in force within the block.
        CSettings sealing(path);
        sealing.SetOAuthToken(QStringLiteral("token"));
        sealing.SetOAuthTokenSecret(QStringLiteral("secret"));
        sealing.SetScreenName(QStringLiteral("corvane_demo"));
        ASSERT_EQ(sealing.Serialize(true), CSettings::SaveResult::Saved);
    }
    // False reads the file, where true above wrote it. The shared settings now meet a token they
    // cannot open.
    settings.Serialize(false);
    // The next tests start from no file again.
    const auto forget = qScopeGuard([&] {
        // Done in a guard because a failed ASSERT returns from the test early, and the unreadable
        // file would then stay for the tests that follow.
        QFile::remove(path);
        settings.Serialize(false);
    });
    ASSERT_TRUE(settings.IsStoredTokenUnreadable());

    // The note fits the field in either language.
    for (const auto &[language, note] :
         { std::pair { QLocale::English, QStringLiteral("Saved authorization unreadable.") },
           std::pair { QLocale::Japanese, QStringLiteral("認証情報を読み出せません。") } }) {
        // Made before the window, so that the note is in this language, and gone at the end of the
        // round.
        const CTranslations translations { QLocale(language) };
        auto dlg = OpenWindow();
        const QLineEdit *name = Control<QLineEdit>(dlg.get(), IDC_SCREEN_NAME);
        EXPECT_EQ(name->text(), note);
        // A line edit scrolls a text that is too long instead of showing a fault, so the width is
        // measured here.
        EXPECT_LE(name->fontMetrics().horizontalAdvance(name->text()),
                  name->contentsRect().width());
        dlg->reject();
    }

    auto dlg = OpenWindow();
    const QLineEdit *name = Control<QLineEdit>(dlg.get(), IDC_SCREEN_NAME);
    // A token that cannot be opened counts as none: the buttons are the same as without an
    // account.
    EXPECT_EQ(EnabledButtons(*dlg), QStringLiteral("1007 1008"));

    // Once authorized again the name is back.
    SetAccount(QStringLiteral("token"), QStringLiteral("secret"), QStringLiteral("corvane_demo"));
    // Makes the open window read the account again; the line edit found above stays the same
    // object.
    dlg->ShowAccount();
    EXPECT_EQ(name->text(), QStringLiteral("corvane_demo"));
    dlg->reject();
}

TEST_F(LoginDlgTest, CaptionAndSystemMessages)
{
    auto dlg = OpenWindow();
    // The test program carries version strings of its own (see VersionInfoTest).
    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("corvane_unit_tests Ver.9.87"));
    EXPECT_TRUE(dlg->windowFlags().testFlag(Qt::WindowStaysOnTopHint));

    // The greeting may already be on the band; a system message goes to the head of the queue
    // and is taken even while polling is stopped.
    DrainQueue();
    // Queued before the system message, which must therefore overtake it to come out first.
    PushTweet(QStringLiteral("ordinary"));
    m_controller.AddSystemTweet(QStringLiteral("お知らせ"));
    // The false argument asks for system messages alone, as the last check of the queue in this
    // test shows.
    std::unique_ptr<CTweet> message = CTweets::GetInstance().Pop(false);
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(message->m_bSystem);
    // No translation is installed here, so the program's texts come in Japanese.
    EXPECT_EQ(message->m_strName, QStringLiteral("システム"));
    EXPECT_EQ(message->m_strText, QStringLiteral("お知らせ"));
    EXPECT_FALSE(message->m_image.isNull());
    // The ordinary tweet is still waiting. Null comes back because it is no system message, not
    // because the queue is empty.
    EXPECT_EQ(CTweets::GetInstance().Pop(false), nullptr);
    dlg->reject();
}

TEST_F(LoginDlgTest, StartAndStopKeepQueuedTweets)
{
    SetAccount(QStringLiteral("token"), QStringLiteral("secret"), QStringLiteral("corvane_demo"));
    auto dlg = OpenWindow();
    DrainQueue();
    PushTweet(QStringLiteral("first"));
    PushTweet(QStringLiteral("second"));

    Button(*dlg, IDC_START)->click();
    // The three checks look at different parts: the controller's own state, the band, and the
    // thread that polls.
    EXPECT_TRUE(m_controller.IsPolling());
    EXPECT_TRUE(m_controller.GetBand().IsStarted());
    EXPECT_TRUE(m_controller.GetStatusPopThread().IsRunning());
    // A second Start while polling changes nothing.
    dlg->OnStart();
    EXPECT_TRUE(m_controller.IsPolling());

    Button(*dlg, IDC_STOP)->click();
    EXPECT_FALSE(m_controller.IsPolling());
    EXPECT_FALSE(m_controller.GetBand().IsStarted());
    EXPECT_FALSE(m_controller.GetStatusPopThread().IsRunning());
    // Called directly because the Stop button is disabled by now and would ignore a click. A
    // second stop has to be harmless.
    dlg->OnStop();
    EXPECT_FALSE(m_controller.IsPolling());

    // Both tweets come back in the order they were pushed. The queue was drained after the window
    // opened, so a greeting cannot slip into this list.
    EXPECT_EQ(DrainQueue(), QStringList({ "first", "second" }));
    dlg->reject();
}

TEST_F(LoginDlgTest, EnterDoesNothingEscapeAndCloseBoxEnd)
{
    SetAccount(QStringLiteral("token"), QStringLiteral("secret"), QStringLiteral("corvane_demo"));
    // The window is opened anew for each round, since the first round ends it.
    for (const bool closeBox : { false, true }) {
        auto dlg = OpenWindow();
        QList<int> finished;
        QObject::connect(dlg.get(), &QDialog::finished, [&](int result) { finished << result; });
        // Start is enabled and holds the focus, so an Enter that got through would begin polling
        // and show up in the checks below.
        Button(*dlg, IDC_START)->setFocus();
        // Key_Return is the main key and Key_Enter the one on the keypad; Qt reports them as
        // different keys.
        for (int key : { Qt::Key_Return, Qt::Key_Enter }) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            // A real key press goes to the widget with the focus. If the application has none, the
            // dialog itself takes the key.
            QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget()
                                                                : dlg.get(),
                                    &press);
        }
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_FALSE(m_controller.IsPolling());
        EXPECT_EQ(finished.count(), 0);

        // Polling is switched on so that the end of the window has a running worker to stop.
        Button(*dlg, IDC_START)->click();
        if (closeBox) {
            dlg->close();
        } else {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(dlg.get(), &escape);
        }
        // An ASSERT, because the next line takes the first entry; the window must also not end
        // twice.
        ASSERT_EQ(finished.count(), 1) << closeBox;
        EXPECT_EQ(finished.at(0), int(QDialog::Rejected));
        EXPECT_FALSE(dlg->isVisible());
        // Its end takes the tray icon away and stops both workers.
        EXPECT_EQ(dlg->GetTrayIcon(), nullptr);
        // Checked right after the end without waiting, so both threads must have been stopped by
        // the time finished has been told.
        EXPECT_FALSE(m_controller.GetStatusPopThread().IsRunning());
        EXPECT_FALSE(m_controller.GetBand().IsRunning());
    }
}

TEST_F(LoginDlgTest, TrayMenuShowsAndEnds)
{
    auto dlg = OpenWindow();
    // The icon object exists even where the desktop offers no tray, which lets the menu be tested
    // offscreen.
    ASSERT_NE(dlg->GetTrayIcon(), nullptr);
    QMenu *menu = dlg->GetTrayIcon()->contextMenu();
    ASSERT_NE(menu, nullptr);
    const QList<QAction *> actions = menu->actions();
    // Six with the separator. An ASSERT, because the lines below index the list.
    ASSERT_EQ(actions.size(), 6);
    EXPECT_EQ(actions[0]->text(), QStringLiteral("帯を止める(&P)"));
    EXPECT_EQ(actions[1]->text(), QStringLiteral("帯を隠す(&H)"));
    EXPECT_EQ(actions[2]->text(), QStringLiteral("最近の投稿"));
    EXPECT_EQ(actions[3]->text(), QStringLiteral("画面の表示(&S)"));
    EXPECT_TRUE(actions[4]->isSeparator());
    EXPECT_EQ(actions[5]->text(), QStringLiteral("終了(&X)"));
    EXPECT_EQ(dlg->GetTrayIcon()->toolTip(), QStringLiteral("corvane_unit_tests"));

    dlg->hide();
    // Stands in for a click on the icon. The window is hidden before each way of bringing it back,
    // or the check would hold without it.
    dlg->OnTrayNotify(QSystemTrayIcon::Trigger);
    EXPECT_TRUE(dlg->isVisible());
    dlg->hide();
    actions[3]->trigger();
    EXPECT_TRUE(dlg->isVisible());

    QList<int> finished;
    // Connected just before the menu's last item is triggered, so the count covers that ending.
    QObject::connect(dlg.get(), &QDialog::finished, [&](int result) { finished << result; });
    actions[5]->trigger();
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(dlg->GetTrayIcon(), nullptr);
}

// The button and the tray's item open the one recent-posts window, and bring it back once closed.
TEST_F(LoginDlgTest, RecentPostsOpenFromTheButtonAndTheTray)
{
    auto dlg = OpenWindow();
    // The window and the menu items carry object names made from their resource ids, and the tests
    // find them by those.
    const QString recentName = CDialogLayout::ObjectName(IDD_RECENT_DIALOG);
    // The recent-posts window is not made until somebody asks for it.
    EXPECT_EQ(dlg->findChild<QDialog *>(recentName), nullptr);
    QPushButton *button = Button(*dlg, IDC_RECENT);
    ASSERT_NE(button, nullptr);
    EXPECT_TRUE(button->isEnabled());
    button->click();
    QDialog *recent = dlg->findChild<QDialog *>(recentName);
    ASSERT_NE(recent, nullptr);
    EXPECT_TRUE(recent->isVisible());
    // Closing only hides the window: the same pointer is used again below, so it must not be
    // deleted here.
    recent->reject();
    EXPECT_FALSE(recent->isVisible());
    QAction *item = dlg->GetTrayIcon()->contextMenu()->findChild<QAction *>(
        CDialogLayout::ObjectName(ID_TRAY_RECENT));
    ASSERT_NE(item, nullptr);
    item->trigger();
    EXPECT_TRUE(recent->isVisible());
    // The tray item has shown the window the button made and has not added a second one.
    EXPECT_EQ(dlg->findChildren<QDialog *>(recentName).size(), 1);
}

// The buttons, the tray's items and the controller (which a global key reaches) agree on the
// band's state, whichever of them changed it, and the tooltip says it.
TEST_F(LoginDlgTest, PauseAndHideAgreeEverywhereAndShowInTheTooltip)
{
    auto dlg = OpenWindow();
    ASSERT_NE(dlg->GetTrayIcon(), nullptr);
    QPushButton *pause = Button(*dlg, IDC_PAUSE_BAND);
    QPushButton *hide = Button(*dlg, IDC_HIDE_BAND);
    QAction *pauseItem = dlg->GetTrayIcon()->contextMenu()->findChild<QAction *>(
        CDialogLayout::ObjectName(ID_TRAY_PAUSE_BAND));
    QAction *hideItem = dlg->GetTrayIcon()->contextMenu()->findChild<QAction *>(
        CDialogLayout::ObjectName(ID_TRAY_HIDE_BAND));
    // All four are checked before the lambdas in the table below use them.
    ASSERT_TRUE(pause && hide && pauseItem && hideItem);
    const QString appName = CLoginDlg::GetAppName();
    const QString paused = QStringLiteral("\n帯は止まっています");
    const QString hidden = QStringLiteral("\n帯は隠れています");
    // The rows build on each other, as no state is reset in between. The first pauses, the second
    // adds hiding, the third goes on while the band is still hidden, and the fourth shows it
    // again, which leaves both states off for the last two.
    const struct
    {
        const char *name;
        std::function<void()> act;
        bool paused;
        bool hidden;
        // The paused line comes before the hidden line when both apply; with neither, just the
        // program's name is left.
        QString tip;
    } steps[] = {
        { "pause button", [&] { pause->click(); }, true, false, appName + paused },
        { "hide item", [&] { hideItem->trigger(); }, true, true, appName + paused + hidden },
        { "key goes on", [&] { m_controller.SetBandPaused(false); }, false, true,
          appName + hidden },
        { "hide button shows", [&] { hide->click(); }, false, false, appName },
        { "pause item", [&] { pauseItem->trigger(); }, true, false, appName + paused },
        { "pause item again", [&] { pauseItem->trigger(); }, false, false, appName },
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        // The controller holds the state the others are compared with. A button or menu item that
        // was not the one used must have followed just the same.
        EXPECT_EQ(m_controller.IsBandPaused(), step.paused);
        EXPECT_EQ(m_controller.IsBandHidden(), step.hidden);
        EXPECT_EQ(pause->isChecked(), step.paused);
        EXPECT_EQ(pauseItem->isChecked(), step.paused);
        EXPECT_EQ(hide->isChecked(), step.hidden);
        EXPECT_EQ(hideItem->isChecked(), step.hidden);
        // Hiding takes the band's window off the screen, while pausing leaves it where it is.
        EXPECT_EQ(dlg->GetMessageDlg().isVisible(), !step.hidden);
        EXPECT_EQ(dlg->GetTrayIcon()->toolTip(), step.tip);
    }
    dlg->reject();
}

TEST_F(LoginDlgTest, MinimiseWithoutTrayKeepsTheWindowReachable)
{
    // The case holds only where there is no tray: a window hidden on minimising could not be
    // brought back from there.
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    auto dlg = OpenWindow();
    dlg->setWindowState(Qt::WindowMinimized);
    // Gives a hide that is put off to a later event time to happen, so that the check below would
    // notice it.
    WaitWhileNothingHappens(100);
    EXPECT_TRUE(dlg->isVisible());
    dlg->reject();
}

TEST_F(LoginDlgTest, AuthorizationWithoutConsumerKeyTellsTheUser)
{
    // Gives a server but no consumer key, which SetUp has unset. The store has to read the
    // variables again to see this.
    qputenv("CORVANE_API_BASE", "http://127.0.0.1:9");
    CAppConfigStore::GetInstance().Reload();
    auto dlg = OpenWindow();
    Button(*dlg, IDC_AUTHORIZE)->click();
    // An ASSERT, because the message is indexed below. The click has returned by now, so the
    // message must have come within it.
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_TRUE(m_messages[0].contains(QStringLiteral("コンシューマーキーが設定されていません")))
        << m_messages[0].toStdString();
    EXPECT_EQ(EnabledButtons(*dlg), QStringLiteral("1007 1008"));
    dlg->reject();
    // The environment outlives the test, so the variable is taken out again.
    qunsetenv("CORVANE_API_BASE");
}

// Plays the user in the server settings dialog once it is open: fills it and presses OK, or
// cancels when no API base is given. Records whether the dialog came.
void AnswerServerDialog(bool &shown, const QString &apiBase)
{
    // Has to be called before the dialog is opened. The dialog blocks its caller in an event loop
    // of its own, and the timer fires inside that loop. The flag is held by reference, so it must
    // live until the timer has fired.
    QTimer::singleShot(0, [&shown, apiBase] {
        auto *server = qobject_cast<CServerDlg *>(QApplication::activeModalWidget());
        // Without a modal dialog, or with one of another type, the flag becomes false and nothing
        // is filled in.
        shown = server != nullptr;
        if (server == nullptr)
            return;
        if (apiBase.isEmpty()) {
            server->reject();
            return;
        }
        Control<QLineEdit>(server, IDC_API_BASE)->setText(apiBase);
        Control<QLineEdit>(server, IDC_API_VERSION)->clear();
        Control<QLineEdit>(server, IDC_CONSUMER_KEY)->setText(QStringLiteral("gs-key"));
        Control<QLineEdit>(server, IDC_CONSUMER_SECRET)->setText(QStringLiteral("gs-secret"));
        Control<QPushButton>(server, IDOK)->click();
    });
}

TEST_F(LoginDlgTest, FirstStartOffersTheServerAndANewServerForgetsTheAccount)
{
    SetAccount(QStringLiteral("token"), QStringLiteral("secret"), QStringLiteral("hanako"));
    // An empty configuration makes this look like a first start.
    CAppConfigStore::GetInstance().Set(CAppConfig());
    auto dlg = OpenWindow();

    bool shown = false;
    AnswerServerDialog(shown, QString());
    Button(*dlg, IDC_SERVER)->click();
    EXPECT_TRUE(shown);
    // Cancelling changes nothing: the account stays and no configuration file is written.
    EXPECT_EQ(Control<QLineEdit>(dlg.get(), IDC_SCREEN_NAME)->text(), QStringLiteral("hanako"));
    EXPECT_FALSE(QFile::exists(CAppConfig::UserPath()));

    // Reset because the first answer left it true, which would hide a dialog that does not come.
    shown = false;
    // Nothing listens on port 1: no request of this test leaves the machine.
    AnswerServerDialog(shown, QStringLiteral("http://127.0.0.1:1/api"));
    dlg->OfferServerSetup();
    EXPECT_TRUE(shown);
    // The account belonged to the server used before, so its name is gone and the buttons are back
    // to those of an account not yet authorized.
    EXPECT_TRUE(Control<QLineEdit>(dlg.get(), IDC_SCREEN_NAME)->text().isEmpty());
    EXPECT_EQ(EnabledButtons(*dlg), QStringLiteral("1007 1008"));
    // The version field was cleared, so the address is used just as typed, with nothing added to
    // it.
    EXPECT_EQ(CAppConfigStore::GetInstance().Get()->GetRestBase(), "http://127.0.0.1:1/api");
    EXPECT_TRUE(QFile::exists(CAppConfig::UserPath()));

    // Configured now: nothing is offered.
    shown = false;
    // Ready to cancel, so that a dialog offered by mistake would be noticed without blocking the
    // test.
    AnswerServerDialog(shown, QString());
    dlg->OfferServerSetup();
    // No dialog runs an event loop this time, so the timer needs this wait to fire while the flag
    // still exists.
    WaitWhileNothingHappens(50);
    EXPECT_FALSE(shown);
    dlg->reject();
    // The store serves the whole process, so the empty configuration is put back for the next
    // test.
    CAppConfigStore::GetInstance().Set(CAppConfig());
}

TEST_F(LoginDlgTest, ForgetButtonForgetsTheAccount)
{
    SetAccount(QStringLiteral("token"), QStringLiteral("secret"), QStringLiteral("hanako"));
    auto dlg = OpenWindow();
    QPushButton *forget = Button(*dlg, IDC_FORGET);
    // The keyboard reaches it by its accelerator.
    EXPECT_TRUE(forget->text().endsWith(QStringLiteral("(&F)")));
    // The checks follow at once, so the account must be forgotten within the click.
    forget->click();

    // API v1 has nothing to revoke, so nothing to tell.
    EXPECT_TRUE(m_messages.isEmpty());
    // Both halves are looked at, since a secret left behind would not show in the buttons.
    const CSettings &settings = CSettings::GetInstance();
    EXPECT_TRUE(settings.GetOAuthToken().isEmpty());
    EXPECT_TRUE(settings.GetOAuthTokenSecret().isEmpty());
    EXPECT_TRUE(Control<QLineEdit>(dlg.get(), IDC_SCREEN_NAME)->text().isEmpty());
    EXPECT_EQ(EnabledButtons(*dlg), QStringLiteral("1007 1008"));
    dlg->reject();
}

TEST_F(LoginDlgTest, ABlueskyAccountIsAuthorizedBySigningInAgainWithItsHandle)
{
    CAppConfig bluesky;
    // Assign reports whether it took the values; a refused configuration would make the rest of
    // the test meaningless.
    ASSERT_TRUE(bluesky.Assign("http://127.0.0.1:1", "", "", "", CAppConfig::KindBluesky));
    CAppConfigStore::GetInstance().Set(bluesky);
    // For this kind of account the access and refresh tokens take the places of the token and its
    // secret.
    SetAccount(QStringLiteral("access"), QStringLiteral("refresh"),
               QStringLiteral("alice.example.com"));
    auto dlg = OpenWindow();
    // The name shown is the handle.
    EXPECT_EQ(Control<QLineEdit>(dlg.get(), IDC_SCREEN_NAME)->text(),
              QStringLiteral("alice.example.com"));

    bool shown = false;
    // Set up before the click, because the dialog keeps the click from returning until it is
    // closed.
    WhenModalShows<CServerDlg>([&shown](CServerDlg *server) {
        shown = true;
        EXPECT_TRUE(Control<QCheckBox>(server, IDC_BLUESKY)->isChecked());
        EXPECT_EQ(Control<QLineEdit>(server, IDC_HANDLE)->text(),
                  QStringLiteral("alice.example.com"));
        // The handle is filled in from the account, but the password has to be typed again.
        EXPECT_TRUE(Control<QLineEdit>(server, IDC_APP_PASSWORD)->text().isEmpty());
        server->reject();
    });
    Button(*dlg, IDC_AUTHORIZE)->click();
    EXPECT_TRUE(shown);
    EXPECT_TRUE(m_messages.isEmpty());
    // Signing in was cancelled, so the old token is still there; it is not thrown away before a
    // new one has come.
    EXPECT_EQ(CSettings::GetInstance().GetOAuthToken(), QStringLiteral("access"));
    dlg->reject();
    CAppConfigStore::GetInstance().Set(CAppConfig());
}

TEST_F(LoginDlgTest, BacklogCountFollowsTheQueue)
{
    auto dlg = OpenWindow();
    // Taken before any tweet is queued by the test; the expected titles below are this caption
    // with the count added.
    const QString caption = dlg->windowTitle();
    const QString appName = CLoginDlg::GetAppName();
    ASSERT_NE(dlg->GetTrayIcon(), nullptr);
    // Offscreen has no tray: the caption carries the count too.
    ASSERT_FALSE(QSystemTrayIcon::isSystemTrayAvailable());
    DrainQueue();
    // The count shows at 4 and not at 3, so these two rows pin the limit from both sides. The rows
    // fall, rise and fall again, which checks that the text goes away as well as comes.
    const struct
    {
        int waiting;
        QString tip;
        QString title;
    } cases[] = {
        { 12, appName + QStringLiteral("\n表示待ち 12 件"), caption + QStringLiteral(" - 表示待ち 12 件") },
        { 4, appName + QStringLiteral("\n表示待ち 4 件"), caption + QStringLiteral(" - 表示待ち 4 件") },
        { 3, appName, caption },
        { 40, appName + QStringLiteral("\n表示待ち 40 件"), caption + QStringLiteral(" - 表示待ち 40 件") },
        { 0, appName, caption },
    };
    for (const auto &c : cases) {
        // One of the two loops does the work in each round: going from 12 to 4 takes eight tweets
        // away, and going from 3 to 40 adds 37.
        while (CTweets::GetInstance().GetCount() > static_cast<std::size_t>(c.waiting))
            CTweets::GetInstance().Pop(true);
        while (CTweets::GetInstance().GetCount() < static_cast<std::size_t>(c.waiting))
            PushTweet(QStringLiteral("waiting"));
        // The window looks at the queue by itself, once a second.
        EXPECT_TRUE(WaitUntil([&] { return dlg->GetTrayIcon()->toolTip() == c.tip; }, 3000))
            << c.waiting << ": " << dlg->GetTrayIcon()->toolTip().toStdString();
        // Checked without another wait: the caption must have changed in the same look at the
        // queue as the tooltip.
        EXPECT_EQ(dlg->windowTitle(), c.title) << c.waiting;
    }
    dlg->reject();
}

// Lines the full queue dropped are counted where the backlog shows.
TEST_F(LoginDlgTest, BacklogCountsTheLinesDropped)
{
    auto dlg = OpenWindow();
    const QString caption = dlg->windowTitle();
    const QString appName = CLoginDlg::GetAppName();
    ASSERT_NE(dlg->GetTrayIcon(), nullptr);
    // Has to start empty, or more than seven tweets would be dropped below.
    CTweets::GetInstance().Clear();
    // The queue holds 5000, so of 5007 tweets seven are dropped. The text names both numbers, and
    // those dropped do not count as waiting.
    for (std::size_t i = 0; i < CTweets::MaxCount + 7; ++i)
        PushTweet(QStringLiteral("waiting"));
    const QString tip = appName + QStringLiteral("\n表示待ち 5000 件（あふれて破棄 7 件）");
    EXPECT_TRUE(WaitUntil([&] { return dlg->GetTrayIcon()->toolTip() == tip; }, 3000))
        << dlg->GetTrayIcon()->toolTip().toStdString();
    EXPECT_EQ(dlg->windowTitle(), caption + QStringLiteral(" - 表示待ち 5000 件（あふれて破棄 7 件）"));
    // Emptied before the window ends, so that thousands of tweets are not left in the shared
    // queue.
    CTweets::GetInstance().Clear();
    dlg->reject();
}

} // namespace
