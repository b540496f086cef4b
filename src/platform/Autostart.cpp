// SPDX-License-Identifier: MIT
#include "platform/Autostart.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>

namespace {

// Turns starting at login on and off by writing or removing one desktop entry. No state is kept in
// memory: the file's presence is the setting, and each call works out its path anew through
// EntryPath. Enable takes the text from EntryText, which has QuoteExecArgument quote the program
// before the entry's own escaping is added.
const QString EntryName = QStringLiteral("io.github.corvane.Corvane.desktop");

} // namespace

QString CAutostart::EntryPath()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // The base directory rules ignore a relative path.
    if (config.isEmpty() || QDir::isRelativePath(config))
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/autostart/") + EntryName;
}

bool CAutostart::IsEnabled() { return QFileInfo::exists(EntryPath()); }

bool CAutostart::Enable(const QString &program)
{
    const QString path = EntryPath();
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    // Written to a temporary file that replaces the entry only on commit, so a failure leaves an
    // earlier entry intact. A failed write makes commit return false, which is why write's result
    // is not looked at.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(EntryText(program));
    return file.commit();
}

bool CAutostart::Disable()
{
    const QString path = EntryPath();
    // QFile::remove fails on a missing file, so its absence is tested first and counts as success.
    return !QFileInfo::exists(path) || QFile::remove(path);
}

QByteArray CAutostart::EntryText(const QString &program)
{
    // A value's own escapes come after the Exec quoting: each backslash is written twice again.
    QString exec = QuoteExecArgument(program) + QStringLiteral(" --start");
    // For a\b the quoting gives "a\\b" and this step "a\\\\b"; the reader undoes the two layers in
    // turn.
    exec.replace(u'\\', QStringLiteral("\\\\"));
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Corvane\n"
                          "Exec=%1\n"
                          "Icon=io.github.corvane.Corvane\n"
                          "Terminal=false\n")
        .arg(exec)
        .toUtf8();
}

QString CAutostart::QuoteExecArgument(const QString &argument)
{
    // A field code starts with %; a literal one is doubled, quoted or not.
    QString text = argument;
    // The percent sign is not among the reserved characters: 100% becomes 100%% without quotes.
    text.replace(u'%', QStringLiteral("%%"));
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    if (std::none_of(text.cbegin(), text.cend(), [](QChar c) { return reserved.contains(c); }))
        return text;
    QString quoted = QStringLiteral("\"");
    for (const QChar c : text) {
        // Within the quotes only these four need a backslash: a$b becomes "a\$b", while a space
        // stays as it is.
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    return quoted + u'"';
}
