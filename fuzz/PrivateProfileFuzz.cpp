// SPDX-License-Identifier: MIT
#include "platform/PrivateProfile.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

struct Name
{
    const char *section;
    const char *key;
};

// Names the settings use, in the case the program writes them.
const Name Names[] = {
    { "Account", "ScreenName" }, { "Account", "OAuthToken" }, { "TL", "Home" },
    { "TL", "ListIds" },         { "Option", "VertPos" },     { "Option", "KeywordColors" },
};
// The one the run writes: Option/VertPos.
const std::size_t Written = 4;
const QString WrittenValue = QStringLiteral(" 50=half ");

QString Read(const Name &name, const QString &path)
{
    return GetPrivateProfileString(QLatin1String(name.section), QLatin1String(name.key),
                                   QStringLiteral("(missing)"), path);
}

// Memory-backed where the machine has it, as every run rewrites the file.
QString FuzzFolder()
{
    static QTemporaryDir folder(QDir(QStringLiteral("/dev/shm")).exists()
                                    ? QStringLiteral("/dev/shm/corvane-fuzz-XXXXXX")
                                    : QDir::tempPath() + QStringLiteral("/corvane-fuzz-XXXXXX"));
    if (!folder.isValid())
        std::abort();
    return folder.path();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString path = FuzzFolder() + QStringLiteral("/Setting.ini");
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || file.write(reinterpret_cast<const char *>(data), qint64(size)) != qint64(size))
            std::abort();
    }

    QString before[std::size(Names)];
    for (std::size_t i = 0; i < std::size(Names); ++i) {
        before[i] = Read(Names[i], path);
        (void)GetPrivateProfileInt(QLatin1String(Names[i].section),
                                   QLatin1String(Names[i].key), 0, path);
    }

    // A write changes its own key and nothing else a reader can see.
    if (!WritePrivateProfileString(QLatin1String(Names[Written].section),
                                   QLatin1String(Names[Written].key), WrittenValue, path))
        std::abort();
    for (std::size_t i = 0; i < std::size(Names); ++i) {
        if (Read(Names[i], path) != (i == Written ? WrittenValue : before[i]))
            std::abort();
    }
    return 0;
}
