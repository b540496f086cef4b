// SPDX-License-Identifier: MIT
// Runs the real band for a while and prints the process's CPU time as a percentage of one core.
// Driven by band_cpu.sh under an X server, with a compositor or without (the band shaped); not a
// benchmark on its own.
// Usage: BandCpuLoad idle|busy seconds figure-name [speed-percent]
#include "ui/MessageDlg.h"
#include "display/BandThread.h"
#include "display/Tweets.h"
#include "SampleTweet.h"

#include <QApplication>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <memory>

namespace {

double ProcessCpuSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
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
    band.m_bStarted = busy;
    band.Start();

    // A tweet more every second keeps the queue from ever running dry (the band takes one only
    // every few seconds, as the previous one makes room).
    int serial = 0;
    QTimer feeder;
    QObject::connect(&feeder, &QTimer::timeout, [&] {
        CTweets::GetInstance().Push(SampleTweet(serial++));
    });
    if (busy) {
        for (int i = 0; i < 5; ++i)
            CTweets::GetInstance().Push(SampleTweet(serial++));
        feeder.start(1000);
    }

    // Measure after start-up and, when busy, after the band has filled.
    double cpuStart = 0;
    double wallStart = 0;
    QTimer::singleShot(busy ? 10000 : 3000, [&] {
        cpuStart = ProcessCpuSeconds();
        wallStart = WallSeconds();
        QTimer::singleShot(seconds * 1000, [&] {
            const double percent =
                100.0 * (ProcessCpuSeconds() - cpuStart) / (WallSeconds() - wallStart);
            std::printf("%s: %.2f %%\n", figure.constData(), percent);
            std::fflush(stdout);
            app.quit();
        });
    });
    const int result = app.exec();
    CTweets::GetInstance().Clear();
    return result;
}
