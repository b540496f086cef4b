// SPDX-License-Identifier: MIT
// Runs the real band for a while and prints two percentages of one core: the band's own process,
// and the whole X session it runs in (itself, the X server, the window manager and the
// compositor: every child of the run-under-x11 that started it). Driven by band_cpu.sh; not a
// benchmark on its own.
// Usage: BandCpuLoad idle|busy seconds figure-name [speed-percent]
#include "ui/MessageDlg.h"
#include "display/BandThread.h"
#include "display/Tweets.h"
#include "SampleTweet.h"

#include <QApplication>
#include <QTimer>

#include <QDir>
#include <QFile>

#include <cstdio>
#include <ctime>
#include <memory>
#include <unistd.h>

namespace {

double ProcessCpuSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// The fields of /proc/<pid>/stat after the command name, which may hold spaces.
QList<QByteArray> StatFields(const QString &pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray stat = file.readAll();
    return stat.mid(stat.lastIndexOf(')') + 2).split(' ');
}

// User and system time of the process pid, all its threads, in seconds.
double ProcessCpuSeconds(const QString &pid)
{
    const QList<QByteArray> fields = StatFields(pid);
    if (fields.size() < 13)
        return 0;
    return (fields[11].toDouble() + fields[12].toDouble())
        / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// The X session's processes: the script that started this one and all its children.
double SessionCpuSeconds()
{
    const QString parent = QString::number(getppid());
    double seconds = ProcessCpuSeconds(parent);
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &pid : entries) {
        const QList<QByteArray> fields = StatFields(pid);
        if (fields.size() > 1 && fields[1] == parent.toLatin1())
            seconds += ProcessCpuSeconds(pid);
    }
    return seconds;
}

double WallSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: %s idle|busy seconds figure-name [speed-percent]\n", argv[0]);
        return 2;
    }
    const bool busy = QByteArray(argv[1]) == "busy";
    const int seconds = QByteArray(argv[2]).toInt();
    const QByteArray figure(argv[3]);

    CTweets::GetInstance().Clear();
    CBandThread band;
    if (argc == 5)
        band.SetSpeed(QByteArray(argv[4]).toInt());
    CMessageDlg dlg(band);
    if (!dlg.Create())
        return 1;
    dlg.SetVertPos(50);
    band.SetStarted(busy);
    band.Start();

    // One line always waits, and only one: the band never runs dry, and never hurries as it
    // does to catch up with lines piling up, so it runs at the chosen speed.
    int serial = 0;
    QTimer feeder;
    QObject::connect(&feeder, &QTimer::timeout, [&] {
        if (CTweets::GetInstance().GetCount() == 0)
            CTweets::GetInstance().Push(SampleTweet(serial++));
    });
    if (busy)
        feeder.start(100);

    // Measure after start-up and, when busy, after the band has filled.
    double cpuStart = 0;
    double sessionStart = 0;
    double wallStart = 0;
    QTimer::singleShot(busy ? 10000 : 3000, [&] {
        // The session's reading of /proc costs this process a few milliseconds: it stays
        // outside the process's own figure.
        sessionStart = SessionCpuSeconds();
        cpuStart = ProcessCpuSeconds();
        wallStart = WallSeconds();
        QTimer::singleShot(seconds * 1000, [&] {
            const double wall = WallSeconds() - wallStart;
            const double percent = 100.0 * (ProcessCpuSeconds() - cpuStart) / wall;
            const double session = 100.0 * (SessionCpuSeconds() - sessionStart) / wall;
            std::printf("%s: %.3f %%\n%s_session: %.3f %%\n", figure.constData(), percent,
                        figure.constData(), session);
            std::fflush(stdout);
            app.quit();
        });
    });
    const int result = app.exec();
    CTweets::GetInstance().Clear();
    return result;
}
