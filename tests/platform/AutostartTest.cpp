// SPDX-License-Identifier: MIT
#include "platform/Autostart.h"
#include "ScopedConfigHome.h"
#include "ScopedEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Checks the desktop entry that starts the program at login: where it is put, how the program path
// is quoted and that removing it twice succeeds. The tests set the config folder through the
// environment, read the entry back through a small helper and let desktop-file-validate judge it.
// The helper gives the first Exec line without its key, or nothing if the file cannot be opened or
// has no such line.
QByteArray ExecLineOf(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    for (const QByteArray &line : file.readAll().split('\n'))
        if (line.startsWith("Exec="))
            return line.mid(5);
    return {};
}

} // namespace

TEST(AutostartTest, EntryIsWrittenAndRemovedUnderTheConfigFolder)
{
    const ScopedConfigHome configHome;
    const QString path = configHome.Path() + "/autostart/io.github.corvane.Corvane.desktop";
    EXPECT_EQ(CAutostart::EntryPath(), path);
    EXPECT_FALSE(CAutostart::IsEnabled());

    ASSERT_TRUE(CAutostart::Enable("/usr/bin/corvane"));
    EXPECT_TRUE(CAutostart::IsEnabled());
    EXPECT_EQ(ExecLineOf(path), "/usr/bin/corvane --start");
    // The session's own check of the file.
    QProcess validate;
    validate.start("desktop-file-validate", { path });
    ASSERT_TRUE(validate.waitForFinished(10000));
    EXPECT_EQ(validate.exitCode(), 0) << validate.readAllStandardOutput().toStdString();
    // The text after << is evaluated only on failure, so the output is still unread here. A mere
    // warning would leave the exit code at 0 but show up as text.
    EXPECT_TRUE(validate.readAllStandardOutput().isEmpty());

    ASSERT_TRUE(CAutostart::Disable());
    EXPECT_FALSE(CAutostart::IsEnabled());
    EXPECT_FALSE(QFileInfo::exists(path));
    // Nothing left to remove is no failure.
    EXPECT_TRUE(CAutostart::Disable());
}

TEST(AutostartTest, WithoutAnAbsoluteConfigFolderTheHomeOneIsUsed)
{
    QTemporaryDir home;
    // Unset, empty and relative values must all fall back to HOME.
    for (const char *config : { static_cast<const char *>(nullptr), "", "relative/config" }) {
        const ScopedEnvironment environment { { "HOME", home.path().toLocal8Bit().constData() },
            { "XDG_CONFIG_HOME", config } };
        EXPECT_EQ(CAutostart::EntryPath(),
            home.path() + "/.config/autostart/io.github.corvane.Corvane.desktop")
            << (config == nullptr ? "unset" : config);
    }
}

TEST(AutostartTest, ProgramPathIsQuotedAsExecLinesNeed)
{
    const struct
    {
        const char *name;
        QString program;
        // Two layers of escaping meet here: that of the quoted argument, then that of strings in
        // desktop files. One backslash thus becomes two and then four, and a dollar sign ends up
        // behind two. A percent sign is doubled because Exec uses it for field codes, which needs
        // no quotes.
        QByteArray exec;
    } cases[] = {
        { "plain", "/opt/corvane/bin/corvane", "/opt/corvane/bin/corvane --start" },
        { "space", "/home/a b/corvane", "\"/home/a b/corvane\" --start" },
        { "dollar and quote", "/opt/$x\"y/corvane", "\"/opt/\\\\$x\\\\\"y/corvane\" --start" },
        { "backslash", "/opt/a\\b/corvane", "\"/opt/a\\\\\\\\b/corvane\" --start" },
        { "percent", "/opt/100%/corvane", "/opt/100%%/corvane --start" },
        { "non-ASCII", "/home/ゆき/corvane", "/home/ゆき/corvane --start" },
    };
    const ScopedConfigHome configHome;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(CAutostart::Enable(c.program));
        EXPECT_EQ(ExecLineOf(CAutostart::EntryPath()), c.exec);
        QProcess validate;
        validate.start("desktop-file-validate", { CAutostart::EntryPath() });
        ASSERT_TRUE(validate.waitForFinished(10000));
        EXPECT_EQ(validate.exitCode(), 0) << validate.readAllStandardOutput().toStdString();
    }
}
