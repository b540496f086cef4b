// SPDX-License-Identifier: MIT
#include "settings/IniFile.h"

#include "platform/PrivateProfile.h"

namespace {

const QString LineBreak = QStringLiteral("\r\n");
const QString LineBreakEscape = QStringLiteral("___LF___");

}

CIniFile::CIniFile(const QString &path)
    : m_strPath(path)
{
}

CIniFile::~CIniFile() = default;

// Shared by writers of multi-line values: "a\r\nb\nc" is stored as "a___LF___b___LF___c".
// Replacing the single characters first would turn one CR LF into two markers, and so into an
// extra empty line when read back.
QString CIniFile::EscapeLineBreaks(const QString &text)
{
    // CR LF first, so what is left of either character stands alone.
    return QString(text)
        .replace(LineBreak, LineBreakEscape)
        .replace(u'\r', LineBreakEscape)
        .replace(u'\n', LineBreakEscape);
}

QString CIniFile::RestoreLineBreaks(const QString &text)
{
    return QString(text).replace(LineBreakEscape, LineBreak);
}

QString CIniFile::GetString(const QString &section, const QString &key,
                            const QString &defaultValue, bool restoreLineBreaks) const
{
    // The profile reader hands back the whole value, so no growing buffer is needed here.
    const QString value = GetPrivateProfileString(section, key, defaultValue, m_strPath);
    return restoreLineBreaks ? RestoreLineBreaks(value) : value;
}

bool CIniFile::WriteString(const QString &section, const QString &key, const QString &value,
                           bool escapeLineBreaks)
{
    // Escaping comes before the hold, so held entries are already in stored form and CommitWrites
    // passes them on unchanged.
    const QString stored = escapeLineBreaks ? EscapeLineBreaks(value) : value;
    // While writes are held, true only means queued; whether they reached the file is known from
    // CommitWrites.
    if (m_heldWrites) {
        m_heldWrites->push_back({ section, key, stored });
        return true;
    }
    return WritePrivateProfileString(section, key, stored, m_strPath);
}

void CIniFile::HoldWrites()
{
    // A second call before CommitWrites starts an empty list and drops what was held.
    m_heldWrites.emplace();
}

bool CIniFile::CommitWrites()
{
    if (!m_heldWrites)
        return true;
    // The hold ends before the file is touched, so even after a failure the next WriteString goes
    // straight to the file and the failed entries are not tried again.
    const std::vector<CProfileEntry> writes = std::move(*m_heldWrites);
    m_heldWrites.reset();
    return WritePrivateProfileStrings(writes, m_strPath);
}

bool CIniFile::WriteInt(const QString &section, const QString &key, int value)
{
    return WriteString(section, key, QString::number(value), false);
}

void CIniFile::ExchangeString(bool save, const QString &section, const QString &key,
                              QString &value, bool lineBreaks)
{
    if (save)
        WriteString(section, key, value, lineBreaks);
    else
        value = GetString(section, key, value, lineBreaks);
}
