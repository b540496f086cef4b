// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <vector>

// INI files read and written with the rules of the classic private-profile functions: section
// and key names match without regard to case, a value is everything after the first '=' of its
// line, and a missing file, section or key yields the caller's default. A file that begins with
// FF FE is UTF-16LE, any other file UTF-8; its lines may end in CR LF, LF or CR. Nothing is
// cached: every call goes to the file.

// The whole value, however long, or defaultValue when the file, section or key is missing.
QString GetPrivateProfileString(const QString &section, const QString &key,
                                const QString &defaultValue, const QString &path);

// The value read as a decimal number (leading blanks and a sign accepted, reading stops at the
// first non-digit), or defaultValue when the file, section or key is missing or the value does
// not start with a number.
int GetPrivateProfileInt(const QString &section, const QString &key, int defaultValue,
                         const QString &path);

// Stores key=value in section, creating the file and the section when missing: an existing key's
// line is replaced, a new key goes at the end of its section. The file is replaced as a whole
// (a temporary file in the same folder, synced, renamed over it, mode 0600), so a failed write
// leaves the old file as it was. Names or a value that would break the line structure (a line
// break, '=' in a key, ']' in a section name, an empty name) are refused.
bool WritePrivateProfileString(const QString &section, const QString &key, const QString &value,
                               const QString &path);

struct CProfileEntry
{
    QString m_strSection;
    QString m_strKey;
    QString m_strValue;
};

// Stores every entry, in order, as WritePrivateProfileString would one after the other, but in a
// single replace of the file: afterwards the file holds all of them, or on failure (false) what it
// held before. An entry WritePrivateProfileString would refuse is left out.
bool WritePrivateProfileStrings(const std::vector<CProfileEntry> &entries, const QString &path);
