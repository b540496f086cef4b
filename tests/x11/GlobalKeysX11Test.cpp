// SPDX-License-Identifier: MIT
#include "DialogTest.h"
#include "QueuedTexts.h"
#include "ScopedConfigHome.h"
#include "app/Controller.h"
#include "platform/GlobalKeys.h"
#include "platform/Texts.h"
#include "settings/Settings.h"
#include "X11Tools.h"

#include <QGuiApplication>
#include <QKeySequence>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

using namespace DialogTest;

namespace {

// Presses keys the way a user would, through the X server's test extension.
bool PressKeys(const QString &keys)
{
    return XdoTool({ "key", keys });
}

// Another program on the same X server, holding Ctrl+Alt and one key.
class COtherClient
{
public:
    // Needs a connection of its own, because X refuses a key grab only when a different client
    // holds the key. Closing the connection releases its grabs.
    COtherClient()
        : m_pDisplay(XOpenDisplay(nullptr))
    {
    }
    ~COtherClient() { XCloseDisplay(m_pDisplay); }

    // Grabs the key as CGlobalKeys would; false when someone holds it already.
    bool Grab(KeySym keySym)
    {
        const int keyCode = XKeysymToKeycode(m_pDisplay, keySym);
        s_nError = Success;
        // Without a handler Xlib would end the process on the BadAccess error that a taken key
        // causes.
        XErrorHandler previous = XSetErrorHandler([](Display *, XErrorEvent *event) {
            s_nError = event->error_code;
            return 0;
        });
        XGrabKey(m_pDisplay, keyCode, ControlMask | Mod1Mask, DefaultRootWindow(m_pDisplay), False,
            GrabModeAsync, GrabModeAsync);
        // Errors arrive asynchronously, so the server's answer has to be in before the old handler
        // is put back.
        XSync(m_pDisplay, False);
        XSetErrorHandler(previous);
        return s_nError == Success;
    }

private:
    // Static because an X error handler is a plain function pointer, so the lambda can capture
    // nothing.
    static inline int s_nError = Success;
    Display *m_pDisplay;
};

class GlobalKeysX11Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(CGlobalKeys::IsSupported(QGuiApplication::platformName()));
        // CTweets is a singleton, so entries left by another test would turn up in the queue
        // checks.
        CTweets::GetInstance().Clear();
    }
    void TearDown() override { CTweets::GetInstance().Clear(); }

    // A controller that is already running takes up the new keys when this saves them.
    void SaveKeys(const QString &pause, const QString &hide)
    {
        m_settings.SetBandKeys({ pause, hide });
        m_settings.Serialize(true);
    }

    ScopedConfigHome m_configHome;
    // Must stay declared before m_settings, whose path is built from it.
    QTemporaryDir m_folder;
    CSettings m_settings { m_folder.filePath(QStringLiteral("Setting.ini")) };
};

} // namespace

TEST_F(GlobalKeysX11Test, AKeyAnotherProgramHoldsIsReportedNotTaken)
{
    COtherClient other;
    ASSERT_TRUE(other.Grab(XK_F9));
    CGlobalKeys keys;
    EXPECT_EQ(keys.Set(1, QKeySequence("Ctrl+Alt+F9")), CGlobalKeys::Grab::Taken);
    // One refused key does not keep the next from being grabbed.
    EXPECT_EQ(keys.Set(2, QKeySequence("Ctrl+Alt+F10")), CGlobalKeys::Grab::Grabbed);
    // The other program keeps its key: it could not grab it again if it had lost it to us.
    COtherClient third;
    EXPECT_FALSE(third.Grab(XK_F9));
    // F10 is refused because keys really holds it, not merely because Set said so.
    EXPECT_FALSE(third.Grab(XK_F10));

    // The controller says so on the band, with the key's name.
    SaveKeys("Ctrl+Alt+F9", QString());
    CController controller(m_settings);
    EXPECT_EQ(DrainQueue(),
        QStringList { "system:"
            + LoadText(TextId::GlobalKeyTaken)
                  .arg(QKeySequence("Ctrl+Alt+F9").toString(QKeySequence::NativeText)) });
    controller.StopWorkers();
}

TEST_F(GlobalKeysX11Test, KeysPressedAnywherePauseAndHideAndClearingLetsThemGo)
{
    // Here the controller comes first, so the keys are grabbed as a result of the save.
    CController controller(m_settings);
    SaveKeys("Ctrl+Alt+P", "Ctrl+Alt+H");
    EXPECT_TRUE(DrainQueue().isEmpty()) << "a free key was reported as taken";

    ASSERT_TRUE(PressKeys("ctrl+alt+p"));
    EXPECT_TRUE(WaitUntil([&] { return controller.IsBandPaused(); }, 5000));
    ASSERT_TRUE(PressKeys("ctrl+alt+h"));
    EXPECT_TRUE(WaitUntil([&] { return controller.IsBandHidden(); }, 5000));
    // With Caps Lock on the same keys still answer.
    ASSERT_TRUE(PressKeys("Caps_Lock"));
    ASSERT_TRUE(PressKeys("ctrl+alt+p"));
    EXPECT_TRUE(WaitUntil([&] { return !controller.IsBandPaused(); }, 5000));
    // The lock state belongs to the X server and would outlast the test.
    ASSERT_TRUE(PressKeys("Caps_Lock"));
    ASSERT_TRUE(PressKeys("ctrl+alt+h"));
    EXPECT_TRUE(WaitUntil([&] { return !controller.IsBandHidden(); }, 5000));

    // Cleared, the pause key does nothing here and is free for others.
    SaveKeys(QString(), "Ctrl+Alt+H");
    ASSERT_TRUE(PressKeys("ctrl+alt+p"));
    // Nothing signals that a key was ignored, so the test gives a wrong reaction half a second to
    // show. The band was not paused before, so a press that still worked would pause it.
    WaitWhileNothingHappens(500);
    EXPECT_FALSE(controller.IsBandPaused());
    COtherClient other;
    EXPECT_TRUE(other.Grab(XK_p));
    EXPECT_FALSE(other.Grab(XK_h));
    controller.StopWorkers();
}

TEST(GlobalKeysTest, CombinationsBecomeXKeysAndModifiers)
{
    // Letters map to the lower-case keysym and Shift stays a modifier: Meta+Shift+1 is XK_1 with
    // Mod4 and Shift, not the shifted character. A key without a mapping is reported by the return
    // value.
    const struct
    {
        const char *keys;
        bool known;
        CGlobalKeys::CX11Key x11Key;
    } cases[] = {
        { "Ctrl+Alt+P", true, { XK_p, ControlMask | Mod1Mask } },
        { "Meta+Shift+1", true, { XK_1, Mod4Mask | ShiftMask } },
        { "F12", true, { XK_F12, 0 } },
        { "Ctrl+Pause", true, { XK_Pause, ControlMask } },
        { "Alt+PgDown", true, { XK_Next, Mod1Mask } },
        { "Ctrl+Space", true, { XK_space, ControlMask } },
        { "Ctrl+Volume Up", false, {} },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.keys);
        const QKeySequence sequence(QString::fromLatin1(c.keys), QKeySequence::PortableText);
        // Makes sure the text was parsed as a single combination before sequence[0] is read.
        ASSERT_EQ(sequence.count(), 1);
        CGlobalKeys::CX11Key x11Key;
        EXPECT_EQ(CGlobalKeys::ToX11Key(sequence[0], x11Key), c.known);
        if (c.known) {
            EXPECT_EQ(x11Key, c.x11Key);
        }
    }
}
