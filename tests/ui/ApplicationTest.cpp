#include "twitter/AppConfigStore.h"
#include "ui/Application.h"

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

// Sets or clears environment variables for one case and puts them back afterwards.
class ScopedEnvironment
{
public:
    ScopedEnvironment(std::initializer_list<std::pair<const char *, const char *>> values)
    {
        for (const auto &[name, value] : values) {
            m_saved.push_back({ name, qEnvironmentVariableIsSet(name), qgetenv(name) });
            if (value != nullptr)
                qputenv(name, value);
            else
                qunsetenv(name);
        }
    }
    ~ScopedEnvironment()
    {
        for (const Saved &saved : m_saved) {
            if (saved.set)
                qputenv(saved.name, saved.value);
            else
                qunsetenv(saved.name);
        }
    }

private:
    struct Saved
    {
        const char *name;
        bool set;
        QByteArray value;
    };
    std::vector<Saved> m_saved;
};

TEST(ApplicationTest, WaylandSessionsRunThroughXWaylandUnlessChosen)
{
    struct Case
    {
        const char *name;
        const char *platform;
        const char *session;
        const char *wayland;
        const char *display;
        const char *expected;
    };
    const Case cases[] = {
        { "wayland session", nullptr, "wayland", "wayland-0", ":0", "xcb" },
        { "wayland display only", nullptr, nullptr, "wayland-0", ":0", "xcb" },
        { "user's choice kept", "wayland", "wayland", "wayland-0", ":0", "wayland" },
        { "x11 session untouched", nullptr, "x11", nullptr, ":0", nullptr },
        { "no XWayland to go to", nullptr, "wayland", "wayland-0", nullptr, nullptr },
    };
    for (const Case &c : cases) {
        ScopedEnvironment environment({ { "QT_QPA_PLATFORM", c.platform },
                                        { "XDG_SESSION_TYPE", c.session },
                                        { "WAYLAND_DISPLAY", c.wayland },
                                        { "DISPLAY", c.display } });
        CCorvaneApp::ChoosePlatform();
        if (c.expected == nullptr)
            EXPECT_FALSE(qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) << c.name;
        else
            EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), QByteArray(c.expected)) << c.name;
    }
}

TEST(ApplicationTest, CharacterLocaleIsUtf8EvenFromPlainC)
{
    const std::string previous = std::setlocale(LC_CTYPE, nullptr);
    for (const char *lang : { "C", "POSIX", "C.UTF-8" }) {
        ScopedEnvironment environment({ { "LC_ALL", lang }, { "LC_CTYPE", nullptr } });
        CCorvaneApp::SetCharacterLocale();
        EXPECT_STREQ(nl_langinfo(CODESET), "UTF-8") << lang;
        // The ideographic space is white space only in a UTF-8 locale.
        EXPECT_TRUE(std::iswspace(L'\u3000')) << lang;
    }
    std::setlocale(LC_CTYPE, previous.c_str());
}

// ProtectSecrets changes the whole process for good, so it runs in a child of its own.
TEST(ApplicationDeathTest, SecretsStayOutOfDumpsAndStartedPrograms)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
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
