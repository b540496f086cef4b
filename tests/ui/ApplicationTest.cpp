/*
 * Checks how the program settles its Qt platform, on which platforms its band may be shown, and
 * which character locale it ends up with. The platform and locale tests put the process
 * environment into a known state through a scoped helper, call the static function under test, and
 * then read back what it left in the environment or in the C library. The band test only asks a
 * static function about platform names. Environment and locale belong to the whole process, so
 * what a case changes there is put back before the next one runs.
 */
#include "ui/Application.h"
#include "ui/MessageDlg.h"

#include <QByteArray>

#include <clocale>
#include <cwctype>

#include <langinfo.h>

#include <gtest/gtest.h>

namespace {

// Sets or clears environment variables for one case and puts them back afterwards.
class ScopedEnvironment
{
public:
    ScopedEnvironment(std::initializer_list<std::pair<const char *, const char *>> values)
    {
        // The old value is saved before the variable is written, since the destructor has nothing
        // else to go back to. A null value unsets the variable, which differs from setting it to
        // an empty string.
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
        // Goes in listing order, so a name must be listed once: a second entry would have saved
        // the first one's new value and would put that back last.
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
        // Keeps an unset variable apart from an empty one; qgetenv gives an empty array for both.
        bool set;
        QByteArray value;
    };
    std::vector<Saved> m_saved;
};

TEST(ApplicationTest, WaylandGoesThroughXWaylandWheneverX11IsReachable)
{
    struct Case
    {
        const char *name;
        const char *platform;
        const char *session;
        const char *wayland;
        const char *display;
        // Null means that QT_QPA_PLATFORM must still be unset afterwards.
        const char *expected;
    };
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
        if (c.expected == nullptr)
            EXPECT_FALSE(qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) << c.name;
        else
            EXPECT_EQ(qgetenv("QT_QPA_PLATFORM"), QByteArray(c.expected)) << c.name;
    }
}

TEST(ApplicationTest, BandIsShownOnlyWhereItCanStayOnTopAndInPlace)
{
    const struct
    {
        const char *platform;
        bool shown;
    } cases[] = { { "xcb", true }, { "offscreen", true }, { "wayland", false },
                  { "wayland-egl", false } };
    for (const auto &c : cases)
        EXPECT_EQ(CMessageDlg::CanShowOn(QString::fromLatin1(c.platform)), c.shown) << c.platform;
}

TEST(ApplicationTest, CharacterLocaleIsUtf8EvenFromPlainC)
{
    // A null locale only queries. The name is copied because later setlocale calls may overwrite
    // the returned string.
    const std::string previous = std::setlocale(LC_CTYPE, nullptr);
    for (const char *lang : { "C", "POSIX", "C.UTF-8" }) {
        // LC_ALL outranks the other locale variables, so the environment asks for exactly this
        // locale.
        ScopedEnvironment environment({ { "LC_ALL", lang }, { "LC_CTYPE", nullptr } });
        CCorvaneApp::SetCharacterLocale();
        EXPECT_STREQ(nl_langinfo(CODESET), "UTF-8") << lang;
        // The ideographic space is white space only in a UTF-8 locale.
        EXPECT_TRUE(std::iswspace(L'\u3000')) << lang;
    }
    std::setlocale(LC_CTYPE, previous.c_str());
}

} // namespace
