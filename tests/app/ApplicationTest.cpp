// SPDX-License-Identifier: MIT
#include "app/Application.h"
#include "app/Controller.h"
#include "ScopedEnvironment.h"
#include "settings/AppConfigStore.h"

#include <QByteArray>
#include <QProcess>

#include <clocale>
#include <cstdlib>
#include <cwctype>
#include <iostream>
#include <string>

#include <langinfo.h>
#include <sys/prctl.h>

#include <gtest/gtest.h>

namespace {

// Checks start-up decisions that depend on the process and its surroundings: the Qt platform
// chosen from the environment, the platforms that may show the band, the character locale, and the
// protection of secrets. The functions are static, so no application object is built; where one
// acts on the process, the result is read back from the environment, the C library or the kernel.
// The locale is put back by hand at the end of its test, and the secrets are handled in a child
// process.
TEST(ApplicationTest, WaylandGoesThroughXWaylandWheneverX11IsReachable)
{
    // A null pointer stands for a variable that is not set, which is not the same as an empty one.
    // In expected, null means that QT_QPA_PLATFORM must stay unset, leaving the choice to Qt.
    struct Case
    {
        const char *name;
        const char *platform;
        const char *session;
        const char *wayland;
        const char *display;
        const char *expected;
    };
    // Going to xcb takes both a sign of Wayland and a DISPLAY that is not empty. "wayland;xcb"
    // with DISPLAY ":0" becomes "xcb", while "wayland" without DISPLAY stays as asked, and an
    // explicit "offscreen" is left alone.
    const Case cases[] = {
        { "wayland session", nullptr, "wayland", "wayland-0", ":0", "xcb" },
        { "wayland display only", nullptr, nullptr, "wayland-0", ":0", "xcb" },
        { "wayland asked for", "wayland", "wayland", "wayland-0", ":0", "xcb" },
        { "wayland-egl asked for", "wayland-egl", "wayland", "wayland-0", ":0", "xcb" },
        { "wayland first in a list", "wayland;xcb", "wayland", "wayland-0", ":0", "xcb" },
        { "another platform kept", "offscreen", "wayland", "wayland-0", ":0", "offscreen" },
        { "x11 session untouched", nullptr, "x11", nullptr, ":0", nullptr },
        { "empty DISPLAY is no X server", nullptr, "wayland", "wayland-0", "", nullptr },
        { "only wayland: nothing to go to", nullptr, "wayland", "wayland-0", nullptr, nullptr },
        { "only wayland, asked for", "wayland", "wayland", "wayland-0", nullptr, "wayland" },
    };
    for (const Case &c : cases) {
        ScopedEnvironment environment({ { "QT_QPA_PLATFORM", c.platform },
                                        { "XDG_SESSION_TYPE", c.session },
                                        { "WAYLAND_DISPLAY", c.wayland },
                                        { "DISPLAY", c.display } });
        CCorvaneApp::ChoosePlatform();
        // qgetenv gives an empty array for an unset variable and for an empty one alike, so the
        // unset case needs a question of its own.
        if (c.expected == nullptr)
            EXPECT_FALSE(qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) << c.name;
        else
            EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), QByteArray(c.expected)) << c.name;
    }
}

TEST(ApplicationTest, BandIsShownOnlyWhereItCanStayOnTopAndInPlace)
{
    // Under Wayland an ordinary client can neither place its window on the screen nor keep it
    // above the others, and the band needs both.
    const struct
    {
        const char *platform;
        bool shown;
    } cases[] = { { "xcb", true }, { "offscreen", true }, { "wayland", false },
                  { "wayland-egl", false } };
    for (const auto &c : cases)
        EXPECT_EQ(CController::CanShowBandOn(QString::fromLatin1(c.platform)), c.shown) << c.platform;
}

TEST(ApplicationTest, CharacterLocaleIsUtf8EvenFromPlainC)
{
    // Copied at once, because a later setlocale call may overwrite the string this pointer leads
    // to.
    const std::string previous = std::setlocale(LC_CTYPE, nullptr);
    for (const char *lang : { "C", "POSIX", "C.UTF-8" }) {
        // LC_ALL outranks LC_CTYPE and LANG, so the loop's value alone decides what the
        // environment asks for. C and POSIX name no UTF-8 locale, so following the environment
        // would not be enough.
        ScopedEnvironment environment({ { "LC_ALL", lang }, { "LC_CTYPE", nullptr } });
        CCorvaneApp::SetCharacterLocale();
        EXPECT_STREQ(nl_langinfo(CODESET), "UTF-8") << lang;
        // The ideographic space is white space only in a UTF-8 locale.
        EXPECT_TRUE(std::iswspace(L'\u3000')) << lang;
    }
    // The locale belongs to the whole process and would otherwise carry over into later tests.
    std::setlocale(LC_CTYPE, previous.c_str());
}

// ProtectSecrets changes the whole process for good, so it runs in a child of its own.
TEST(ApplicationDeathTest, SecretsStayOutOfDumpsAndStartedPrograms)
{
    // In this style the child starts the test program afresh instead of going on from a fork, so
    // threads running in the parent cannot disturb it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Expectations failing in the child would not reach the parent, so the block gathers its
    // findings in a string, prints them to standard error and ends with 0 or 1. The variables must
    // be set before ProtectSecrets, which takes them out of the environment yet keeps them for
    // Reload.
    EXPECT_EXIT(
        {
            qputenv("CORVANE_API_BASE", "http://127.0.0.1:9");
            qputenv("CORVANE_CONSUMER_KEY", "the-key");
            qputenv("CORVANE_CONSUMER_SECRET", "the-secret");
            CCorvaneApp::ProtectSecrets();

            std::string problems;
            if (prctl(PR_GET_DUMPABLE, 0, 0, 0, 0) != 0)
                problems += "still dumpable; ";
            // Started programs, the browser among them, inherit nothing of it.
            QProcess environment;
            environment.start(QStringLiteral("/usr/bin/env"), {});
            environment.waitForFinished();
            if (environment.readAllStandardOutput().contains("CORVANE_"))
                problems += "inherited by a started program; ";
            // A reload later in the run still sees what the start was given.
            CAppConfigStore store;
            if (!store.Reload() || store.Get()->GetConsumerSecret() != "the-secret"
                || store.Get()->GetApiBase() != "http://127.0.0.1:9")
                problems += "lost for a reload; ";
            std::cerr << problems;
            std::exit(problems.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
