// SPDX-License-Identifier: MIT
#include "platform/Helpers.h"

#include "platform/WideCType.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString ReadExeDir()
{
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    QString folder = error ? QString() : QFile::decodeName(exe.parent_path().c_str());
    if (!folder.endsWith(u'/'))
        folder += u'/';
    return folder;
}

// Every white-space character lies in the basic plane, so testing UTF-16 units one by one is
// exact, and a surrogate is never taken for white space.
QString TrimWideSpace(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && IsWideSpace(text[begin].unicode()))
        ++begin;
    while (end > begin && IsWideSpace(text[end - 1].unicode()))
        --end;
    return text.sliced(begin, end - begin);
}

bool WriteAll(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

}

QString GetExeDir()
{
    // A function-local static is built once, even if threads race to the first call.
    static const QString exeDir = ReadExeDir();
    return exeDir;
}

bool MakePrivateFolder(const QString &folder)
{
    const QFileInfo info(folder);
    if (!QDir().mkpath(info.absolutePath()))
        return false;
    const QByteArray name = QFile::encodeName(info.absoluteFilePath());
    // Created private, so its content is never open to others, not even for a moment.
    if (::mkdir(name.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat status {};
    if (::lstat(name.constData(), &status) != 0 || !S_ISDIR(status.st_mode))
        return false;
    return (status.st_mode & 07777) == 0700 || ::chmod(name.constData(), 0700) == 0;
}

void SplitString(QStringList &result, const QString &text, const QString &separator, bool trim)
{
    result.clear();
    if (text.isEmpty())
        return;
    qsizetype start = 0;
    // An empty separator would match everywhere without moving on: the text stays whole.
    qsizetype found = separator.isEmpty() ? -1 : text.indexOf(separator, start);
    while (found >= 0) {
        result.append(text.mid(start, found - start));
        start = found + separator.size();
        if (start > text.size())
            break;
        found = text.indexOf(separator, start);
    }
    result.append(text.mid(start));
    if (trim) {
        for (QString &element : result)
            element = TrimWideSpace(element);
    }
}

QStringList SplitLines(const QString &text)
{
    if (text.isEmpty())
        return {};
    // CR LF first, so what is left of either character stands alone.
    return QString(text)
        .replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
        .replace(u'\r', u'\n')
        .split(u'\n');
}

bool ReplaceFile(const QString &path, const QByteArray &bytes)
{
    // A user who keeps the file in a dotfiles folder links to it: renaming over the link would
    // leave that copy stale.
    const QFileInfo link(path);
    QString resolved = path;
    if (link.isSymLink()) {
        resolved = link.canonicalFilePath();
        if (resolved.isEmpty())
            resolved = link.symLinkTarget();
    }
    const QFileInfo info(resolved);
    const QByteArray folder = QFile::encodeName(info.absolutePath());
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    QByteArray temporary = folder + "/." + QFile::encodeName(info.fileName()) + ".XXXXXX";

    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    bool ok = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 && WriteAll(fd, bytes) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok)
        ok = ::rename(temporary.constData(), target.constData()) == 0;
    if (!ok) {
        ::unlink(temporary.constData());
        return false;
    }
    // The rename itself becomes durable with the folder's entry.
    const int folderFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd >= 0) {
        ::fsync(folderFd);
        ::close(folderFd);
    }
    return true;
}
