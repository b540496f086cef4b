// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// A private folder (mode 0700) for the files of one run of the program, named by the prefix and
// the process id in a parent folder: made by the constructor and removed, with everything in it,
// by the destructor. Only a folder this object made is ever removed; before making one it
// removes the folders of the same prefix whose process has ended, left by runs that died.
class CRunFolder
{
public:
    CRunFolder(const QString &parent, const QString &prefix);
    ~CRunFolder();
    CRunFolder(const CRunFolder &) = delete;
    CRunFolder &operator=(const CRunFolder &) = delete;

    // The folder, without a trailing '/'; empty when none could be made.
    const QString &GetPath() const { return m_strPath; }

private:
    QString m_strPath;
};
