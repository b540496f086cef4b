// SPDX-License-Identifier: MIT
#pragma once

#include "twitter/Icons.h"

#include <QDir>
#include <QString>
#include <QTemporaryDir>

// Gives the icon cache a folder of the test's own for one test: the cache starts and ends empty,
// and the folder goes with the guard. The folder's parent is the test's too, so a file that
// escapes the folder is found there.
class CIconsFolderGuard
{
public:
    CIconsFolderGuard()
    {
        QDir(m_parent.path()).mkdir(QStringLiteral("icons"));
        CIcons::GetInstance().Clear();
        CIcons::GetInstance().SetFolder(Folder());
    }

    ~CIconsFolderGuard()
    {
        CIcons::GetInstance().Clear();
        CIcons::GetInstance().SetFolder(QString());
    }

    CIconsFolderGuard(const CIconsFolderGuard &) = delete;
    CIconsFolderGuard &operator=(const CIconsFolderGuard &) = delete;

    // Ends with '/'.
    QString Folder() const { return Parent() + QStringLiteral("icons/"); }
    QString Parent() const { return m_parent.path() + QLatin1Char('/'); }

private:
    QTemporaryDir m_parent;
};
