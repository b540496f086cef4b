#pragma once

#include "platform/Helpers.h"
#include "twitter/Icons.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

// The Icons folder beside the test binary, for one test. Tests run as parallel processes that
// share that folder: each holds a shared lock on the binary's folder while it works, names its
// files with Marker(), removes them when done, and whoever can then take the lock alone removes
// the folder if it is empty.
class CIconsFolderGuard
{
public:
    CIconsFolderGuard()
        : m_fd(open(QFile::encodeName(GetExeDir()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC))
    {
        if (m_fd >= 0)
            flock(m_fd, LOCK_SH);
        QDir().mkpath(CIcons::GetFolder());
        CIcons::GetInstance().Clear();
    }

    ~CIconsFolderGuard()
    {
        CIcons::GetInstance().Clear();
        QDir folder(CIcons::GetFolder());
        const QStringList mine =
            folder.entryList({ Marker() + QLatin1Char('*') }, QDir::AllEntries | QDir::System);
        for (const QString &name : mine) {
            const QString path = folder.filePath(name);
            if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink())
                QDir(path).removeRecursively();
            else
                QFile::remove(path);
        }
        if (m_fd >= 0) {
            // Let go first: of two tests ending together, one then finds the folder free.
            flock(m_fd, LOCK_UN);
            if (flock(m_fd, LOCK_EX | LOCK_NB) == 0)
                QDir().rmdir(CIcons::GetFolder());
            close(m_fd);
        }
    }

    CIconsFolderGuard(const CIconsFolderGuard &) = delete;
    CIconsFolderGuard &operator=(const CIconsFolderGuard &) = delete;

    // Starts every name this process puts into the folder.
    static QString Marker()
    {
        return QStringLiteral("t%1-").arg(QCoreApplication::applicationPid());
    }

private:
    int m_fd;
};
