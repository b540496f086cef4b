// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <array>

// Name of the ELF section that carries an executable's version strings. Its content is a run of
// NUL-terminated pairs, name then value (UTF-8), ended by an empty name. Names are the query
// paths ("\VarFileInfo\Translation", "\StringFileInfo\041103a4\FileVersion"); the translation
// value is language and code page as eight hexadecimal digits, several entries separated by
// spaces.
#define CORVANE_VERSION_SECTION ".corvane_version"

// The version strings of one file, for the language and code page it lists first.
class CVersionInfo
{
public:
    enum
    {
        CompanyName,
        FileDescription,
        FileVersion,
        InternalName,
        LegalCopyright,
        OriginalFileName,
        ProductName,
        ProductVersion,
        Comments,
        LegalTrademarks,
        PrivateBuild,
        SpecialBuild,
        FieldCount
    };

    virtual ~CVersionInfo() = default;

    // Never fails as a whole: whatever cannot be read becomes "-".
    void Load(const QString &path);
    QString GetFileVersion() const;
    QString GetString(int index) const;

private:
    void SetString(int index, const QString &value);

    std::array<QString, FieldCount> m_strings;
};
