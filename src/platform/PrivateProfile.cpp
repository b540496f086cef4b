// SPDX-License-Identifier: MIT
#include "platform/PrivateProfile.h"

#include "platform/Helpers.h"
#include "platform/IntegerReader.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringList>

#include <climits>
#include <optional>

namespace {

enum class Encoding { Utf8, Utf8WithMark, Utf16Le };

// The file as lines without their line ends, and how to write it back the way it was.
struct ProfileText
{
    QStringList lines;
    Encoding encoding = Encoding::Utf8;
    QString lineEnd = QStringLiteral("\n");
};

qsizetype FirstLineLength(const QString &text)
{
    qsizetype length = 0;
    while (length < text.size() && text[length] != u'\r' && text[length] != u'\n')
        ++length;
    return length;
}

std::optional<ProfileText> Load(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;

    ProfileText profile;
    QString text;
    if (bytes.startsWith("\xFF\xFE")) {
        profile.encoding = Encoding::Utf16Le;
        text = QStringDecoder(QStringDecoder::Utf16LE).decode(bytes.sliced(2));
    } else if (bytes.startsWith("\xEF\xBB\xBF")) {
        profile.encoding = Encoding::Utf8WithMark;
        text = QStringDecoder(QStringDecoder::Utf8).decode(bytes.sliced(3));
    } else {
        text = QStringDecoder(QStringDecoder::Utf8).decode(bytes);
    }
    // Written back with the line end its first line has.
    const QStringView firstLineEnd = QStringView(text).sliced(FirstLineLength(text)).left(2);
    if (firstLineEnd.startsWith(u'\r'))
        profile.lineEnd = firstLineEnd == u"\r\n" ? QStringLiteral("\r\n") : QStringLiteral("\r");

    profile.lines = SplitLines(text);
    // The text after the last line break is a line only when it holds something.
    if (!profile.lines.isEmpty() && profile.lines.last().isEmpty())
        profile.lines.removeLast();
    return profile;
}

// The section named by a header line, or nothing when the line is no header.
std::optional<QString> SectionName(const QString &line)
{
    const QString trimmed = line.trimmed();
    if (!trimmed.startsWith(u'['))
        return std::nullopt;
    const qsizetype close = trimmed.indexOf(u']');
    if (close < 0)
        return std::nullopt;
    return trimmed.mid(1, close - 1).trimmed();
}

bool SameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Where a section's lines lie: the header, and one past its last line.
struct SectionSpan
{
    qsizetype header = -1;
    qsizetype end = -1;
};

SectionSpan FindSection(const QStringList &lines, const QString &section)
{
    SectionSpan span;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const std::optional<QString> name = SectionName(lines[i]);
        if (!name)
            continue;
        if (span.header >= 0) {
            span.end = i;
            return span;
        }
        if (SameName(*name, section))
            span.header = i;
    }
    if (span.header >= 0)
        span.end = lines.size();
    return span;
}

qsizetype FindKey(const QStringList &lines, const SectionSpan &span, const QString &key)
{
    for (qsizetype i = span.header + 1; i < span.end; ++i) {
        const qsizetype equals = lines[i].indexOf(u'=');
        if (equals >= 0 && SameName(lines[i].left(equals).trimmed(), key))
            return i;
    }
    return -1;
}

std::optional<QString> ReadValue(const QString &section, const QString &key, const QString &path)
{
    const std::optional<ProfileText> profile = Load(path);
    if (!profile)
        return std::nullopt;
    const SectionSpan span = FindSection(profile->lines, section);
    if (span.header < 0)
        return std::nullopt;
    const qsizetype line = FindKey(profile->lines, span, key);
    if (line < 0)
        return std::nullopt;
    const QString &text = profile->lines[line];
    return text.mid(text.indexOf(u'=') + 1);
}

QByteArray Encode(const ProfileText &profile)
{
    QString text;
    for (const QString &line : profile.lines)
        text += line + profile.lineEnd;
    switch (profile.encoding) {
    case Encoding::Utf16Le:
        return QByteArray("\xFF\xFE", 2) + QStringEncoder(QStringEncoder::Utf16LE).encode(text);
    case Encoding::Utf8WithMark:
        return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    case Encoding::Utf8:
        break;
    }
    return text.toUtf8();
}

bool HasLineBreak(const QString &text)
{
    return text.contains(u'\n') || text.contains(u'\r');
}

// Names or a value that would break the line structure.
bool IsStorable(const CProfileEntry &entry)
{
    return !entry.m_strSection.trimmed().isEmpty() && !entry.m_strKey.trimmed().isEmpty()
        && !HasLineBreak(entry.m_strSection) && !HasLineBreak(entry.m_strKey)
        && !HasLineBreak(entry.m_strValue) && !entry.m_strKey.contains(u'=')
        && !entry.m_strSection.contains(u']');
}

void Store(ProfileText &profile, const CProfileEntry &entry)
{
    const QString line = entry.m_strKey + u'=' + entry.m_strValue;
    const SectionSpan span = FindSection(profile.lines, entry.m_strSection);
    if (span.header < 0) {
        profile.lines.append(u'[' + entry.m_strSection + u']');
        profile.lines.append(line);
    } else if (const qsizetype found = FindKey(profile.lines, span, entry.m_strKey); found >= 0) {
        profile.lines[found] = line;
    } else {
        // After the section's last non-blank line, so blank lines stay between sections.
        qsizetype insertAt = span.end;
        while (insertAt > span.header + 1 && profile.lines[insertAt - 1].trimmed().isEmpty())
            --insertAt;
        profile.lines.insert(insertAt, line);
    }
}

}

QString GetPrivateProfileString(const QString &section, const QString &key,
                                const QString &defaultValue, const QString &path)
{
    return ReadValue(section, key, path).value_or(defaultValue);
}

int GetPrivateProfileInt(const QString &section, const QString &key, int defaultValue,
                         const QString &path)
{
    const std::optional<QString> value = ReadValue(section, key, path);
    if (!value)
        return defaultValue;
    // One past INT_MAX, so that INT_MIN itself can be read.
    const CReadInteger number =
        ReadInteger(*value, 10, IsBlankOrTab, static_cast<std::int64_t>(INT_MAX) + 1);
    // A value that is no number at all leaves the caller's default, as a missing key does.
    if (!number.m_bHasDigits)
        return defaultValue;
    return static_cast<int>(std::min<std::int64_t>(number.m_nValue, INT_MAX));
}

bool WritePrivateProfileString(const QString &section, const QString &key, const QString &value,
                               const QString &path)
{
    const CProfileEntry entry { section, key, value };
    return IsStorable(entry) && WritePrivateProfileStrings({ entry }, path);
}

bool WritePrivateProfileStrings(const std::vector<CProfileEntry> &entries, const QString &path)
{
    ProfileText profile;
    if (QFileInfo::exists(path)) {
        std::optional<ProfileText> loaded = Load(path);
        // An existing file we cannot read must not be replaced by one holding only these keys.
        if (!loaded)
            return false;
        profile = std::move(*loaded);
    }
    for (const CProfileEntry &entry : entries) {
        if (IsStorable(entry))
            Store(profile, entry);
    }
    return ReplaceFile(path, Encode(profile));
}
