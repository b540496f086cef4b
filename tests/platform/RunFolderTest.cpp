// SPDX-License-Identifier: MIT
#include "platform/RunFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// Checks, on real folders in a temporary place, how a run claims a private folder named after its
// process id and sweeps out folders of dead runs. Constructing CRunFolder does both the sweep and
// the claim, so each test lays out its entries first. GetPath then gives the folder, or an empty
// string if it could not be made, and the destructor removes it.
const QString Prefix = QStringLiteral("icons-");

// The id of a process that has ended: a child that exits at once, reaped.
pid_t EndedProcessId()
{
    // The child leaves by _exit so that it runs none of the exit handlers it copied from the test
    // process. Without the waitpid it would stay a zombie, whose id still counts as existing.
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

// The ASSERT macros return from this helper only, which is why it is void; the calling test
// carries on after a failure.
void MakeFolderWithFile(const QString &folder)
{
    ASSERT_TRUE(QDir().mkpath(folder));
    QFile file(folder + QStringLiteral("/12345.png"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

TEST(RunFolderTest, PrivateFolderOfThisRunGoesWithTheObject)
{
    QTemporaryDir temp;
    // Neither level exists yet, so the constructor has to make the whole parent path.
    const QString parent = temp.filePath("runtime/corvane");
    QString path;
    {
        const CRunFolder folder(parent, Prefix);
        path = folder.GetPath();
        EXPECT_EQ(path, parent + "/icons-" + QString::number(getpid()));
        EXPECT_TRUE(QFileInfo(path).isDir());
        // The mask 0x0077 picks Qt's group and other bits, so zero means nobody but the owner has
        // access.
        EXPECT_EQ((QFileInfo(path).permissions() & 0x0077).toInt(), 0);
        EXPECT_EQ((QFileInfo(parent).permissions() & 0x0077).toInt(), 0);
        // A nested file makes the destructor's removal recursive: a plain rmdir fails on a folder
        // with content.
        MakeFolderWithFile(path + "/sub");
    }
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_TRUE(QFileInfo(parent).isDir());
}

TEST(RunFolderTest, OnlyFoldersOfEndedRunsAreRemoved)
{
    QTemporaryDir temp;
    const QString parent = temp.path();
    const QString ended = "icons-" + QString::number(EndedProcessId());
    const QString outside = temp.filePath("outside");
    MakeFolderWithFile(outside);
    struct Case
    {
        const char *name;
        QString entry;
        bool removed;
    } cases[] = {
        { "a run that has ended", ended, true },
        // An earlier process had this run's id; the new folder takes its place.
        { "this run's own id", "icons-" + QString::number(getpid()), true },
        { "a run still going", "icons-" + QString::number(getppid()), false },
        { "not a process id", "icons-mine", false },
        { "a number written otherwise", "icons-+1", false },
        { "another prefix", "cache-" + QString::number(EndedProcessId()), false },
    };
    for (const Case &c : cases)
        MakeFolderWithFile(temp.filePath(c.entry));
    // A link under an ended run's name is not a folder the program made.
    const QString link = temp.filePath("icons-" + QString::number(EndedProcessId()));
    ASSERT_TRUE(QFile::link(outside, link));

    const CRunFolder folder(parent, Prefix);
    ASSERT_FALSE(folder.GetPath().isEmpty());
    for (const Case &c : cases) {
        // This run's own entry exists again after the sweep, so "removed" can't be read from its
        // absence. An empty folder shows that the old 12345.png went.
        const bool ownFolder = c.entry == QFileInfo(folder.GetPath()).fileName();
        if (!ownFolder)
            EXPECT_EQ(!QFileInfo::exists(temp.filePath(c.entry)), c.removed) << c.name;
        else
            EXPECT_TRUE(QDir(folder.GetPath()).isEmpty()) << c.name;
    }
    // Both the link and the file behind it must survive, so the sweep neither deletes the link nor
    // follows it.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(outside + "/12345.png"));
}

TEST(RunFolderTest, WhatItDidNotMakeIsLeftAlone)
{
    QTemporaryDir temp;
    const QString parentIsAFile = temp.filePath("file");
    QFile(parentIsAFile).open(QIODevice::WriteOnly);
    // A file where this run's folder would go cannot be removed as a folder of an ended run.
    const QString taken = temp.filePath("icons-" + QString::number(getpid()));
    QFile(taken).open(QIODevice::WriteOnly);
    {
        // Both objects end with this block, so the checks below also cover what their destructors
        // do after a failed claim.
        const CRunFolder underAFile(parentIsAFile, Prefix);
        EXPECT_TRUE(underAFile.GetPath().isEmpty());
        const CRunFolder nameTaken(temp.path(), Prefix);
        EXPECT_TRUE(nameTaken.GetPath().isEmpty());
    }
    EXPECT_TRUE(QFileInfo(parentIsAFile).isFile());
    EXPECT_TRUE(QFileInfo(taken).isFile());
}

} // namespace
