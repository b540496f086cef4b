// SPDX-License-Identifier: MIT
#include "platform/UserFolders.h"

#include <QDir>
#include <QFile>

#include <pwd.h>
#include <unistd.h>

namespace {

// The leading slash lets the name be appended directly to a cleaned path.
const QString ProgramFolder = QStringLiteral("/corvane");

QString AbsoluteFromEnvironment(const char *name)
{
    const QString value = qEnvironmentVariable(name);
    // An empty result is how callers recognise a variable that counts as unset.
    return QDir::isAbsolutePath(value) ? QDir::cleanPath(value) : QString();
}

QString HomeFolder()
{
    QString home = AbsoluteFromEnvironment("HOME");
    if (home.isEmpty()) {
        // Without a usable HOME, the password database entry of the real user id supplies the
        // folder.
        if (const passwd *entry = getpwuid(getuid()); entry != nullptr)
            home = QFile::decodeName(entry->pw_dir);
    }
    return home;
}

} // namespace

QString UserConfigHome()
{
    const QString configured = AbsoluteFromEnvironment("XDG_CONFIG_HOME");
    return configured.isEmpty() ? HomeFolder() + QStringLiteral("/.config") : configured;
}

QString UserConfigFolder()
{
    return UserConfigHome() + ProgramFolder;
}

QStringList SystemConfigFolders()
{
    QStringList folders;
    // "/opt/a:rel:/opt/b/" gives the program's folder under /opt/a and /opt/b, in that order. An
    // unset variable splits into one empty entry, which is not absolute, so the default below
    // applies.
    for (const QString &entry : qEnvironmentVariable("XDG_CONFIG_DIRS").split(u':')) {
        if (QDir::isAbsolutePath(entry))
            folders.append(QDir::cleanPath(entry) + ProgramFolder);
    }
    if (folders.isEmpty())
        folders.append(QStringLiteral("/etc/xdg") + ProgramFolder);
    return folders;
}

QString UserRuntimeFolder()
{
    QString base = AbsoluteFromEnvironment("XDG_RUNTIME_DIR");
    if (base.isEmpty())
        base = AbsoluteFromEnvironment("XDG_CACHE_HOME");
    if (base.isEmpty())
        base = HomeFolder() + QStringLiteral("/.cache");
    return base + ProgramFolder;
}
