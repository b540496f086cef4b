// SPDX-License-Identifier: MIT
#include "platform/RunFolder.h"

#include "platform/Helpers.h"

#include <QDir>
#include <QFile>

#include <cerrno>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// True only when no process has that id any more; a process of another user still exists.
bool HasEnded(pid_t pid)
{
    return ::kill(pid, 0) != 0 && errno == ESRCH;
}

void RemoveFoldersOfEndedRuns(const QString &parent, const QString &prefix)
{
    const QStringList names = QDir(parent).entryList({ prefix + QLatin1Char('*') },
                                                     QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        const QStringView digits = QStringView(name).mid(prefix.size());
        bool number = false;
        const qlonglong pid = digits.toLongLong(&number);
        // "+1" or " 1" would read as a number too; only the names this class makes count.
        const bool ours = number && pid > 0 && QString::number(pid) == digits;
        // A folder under this run's own id was left by an earlier process that had it.
        if (ours && (pid == ::getpid() || HasEnded(static_cast<pid_t>(pid))))
            DeleteFolder(parent + QLatin1Char('/') + name);
    }
}

} // namespace

CRunFolder::CRunFolder(const QString &parent, const QString &prefix)
{
    if (!MakePrivateFolder(parent))
        return;
    RemoveFoldersOfEndedRuns(parent, prefix);
    const QString path = parent + QLatin1Char('/') + prefix + QString::number(::getpid());
    // mkdir fails on anything already there, so the folder removed at exit is the one made here.
    if (::mkdir(QFile::encodeName(path).constData(), 0700) == 0)
        m_strPath = path;
}

CRunFolder::~CRunFolder()
{
    if (!m_strPath.isEmpty())
        DeleteFolder(m_strPath);
}
