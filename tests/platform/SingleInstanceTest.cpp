// SPDX-License-Identifier: MIT
#include "platform/SingleInstance.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <future>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

// Asks from another thread, as a later start would, while this thread answers.
bool AskToShow(const CSingleInstance &later)
{
    std::future<bool> answer = std::async(std::launch::async, [&] { return later.ShowRunning(); });
    while (answer.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
        QCoreApplication::processEvents();
    return answer.get();
}

TEST(SingleInstanceTest, LaterStartShowsTheFirstAndDoesNotRun)
{
    QTemporaryDir temp;
    const QString folder = temp.filePath("runtime/corvane");
    CSingleInstance first(folder);
    ASSERT_TRUE(first.IsFirst());
    int shown = 0;
    QObject::connect(&first, &CSingleInstance::ShowRequested, [&] { ++shown; });

    const CSingleInstance later(folder);
    EXPECT_FALSE(later.IsFirst());
    EXPECT_TRUE(AskToShow(later));
    EXPECT_EQ(shown, 1);
}

TEST(SingleInstanceTest, StartAfterTheFirstHasEndedRunsAgain)
{
    QTemporaryDir temp;
    const QString folder = temp.filePath("corvane");
    {
        const CSingleInstance first(folder);
        ASSERT_TRUE(first.IsFirst());
    }
    // A run that died leaves its socket file; the lock went with the process.
    QFile(folder + "/instance.socket").open(QIODevice::WriteOnly);
    CSingleInstance again(folder);
    ASSERT_TRUE(again.IsFirst());
    int shown = 0;
    QObject::connect(&again, &CSingleInstance::ShowRequested, [&] { ++shown; });
    const CSingleInstance later(folder);
    EXPECT_FALSE(later.IsFirst());
    EXPECT_TRUE(AskToShow(later));
    EXPECT_EQ(shown, 1);
}

TEST(SingleInstanceTest, RunningProgramThatDoesNotAnswer)
{
    QTemporaryDir temp;
    // The lock is held, but nobody listens.
    const int fd = open(QFile::encodeName(temp.filePath("instance.lock")).constData(),
                        O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_EQ(flock(fd, LOCK_EX), 0);
    const CSingleInstance later(temp.path());
    EXPECT_FALSE(later.IsFirst());
    EXPECT_FALSE(later.ShowRunning());
    close(fd);
}

TEST(SingleInstanceTest, UnusableFolderRunsAlone)
{
    QTemporaryDir temp;
    const QString file = temp.filePath("corvane");
    QFile(file).open(QIODevice::WriteOnly);
    const CSingleInstance instance(file);
    EXPECT_TRUE(instance.IsFirst());
}

// Any program of the user can connect: one that never ends its line is dropped once it has sent
// a few kilobytes, not buffered for as long as it goes on.
TEST(SingleInstanceTest, PeerWithoutALineIsDropped)
{
    QTemporaryDir temp;
    const QString folder = temp.filePath("corvane");
    CSingleInstance first(folder);
    ASSERT_TRUE(first.IsFirst());
    int shown = 0;
    QObject::connect(&first, &CSingleInstance::ShowRequested, [&] { ++shown; });

    QLocalSocket peer;
    peer.connectToServer(folder + "/instance.socket");
    ASSERT_TRUE(peer.waitForConnected(5000));
    const QByteArray endless(1024 * 1024, 'x');
    peer.write(endless);
    QElapsedTimer waited;
    waited.start();
    while (peer.state() != QLocalSocket::UnconnectedState && waited.elapsed() < 10000) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    EXPECT_EQ(peer.state(), QLocalSocket::UnconnectedState);
    EXPECT_EQ(shown, 0);

    // The next start is answered as ever.
    const CSingleInstance later(folder);
    EXPECT_TRUE(AskToShow(later));
    EXPECT_EQ(shown, 1);
}

} // namespace
