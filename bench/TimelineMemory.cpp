// SPDX-License-Identifier: MIT
// Fetches one home timeline from the API named by the environment (CORVANE_API_BASE and the
// consumer pair) and prints how far that grew the process: driven by large_answer_rss.sh, which
// makes the answer huge. Arguments: access token, access token secret.
#include "display/SpriteBuilder.h"
#include "display/Tweets.h"
#include "platform/StopState.h"
#include "service/Icons.h"
#include "service/StatusPopThread.h"
#include "service/twitter/OAuth.h"
#include "service/twitter/TwitterService.h"
#include "settings/AppConfigStore.h"

#include <QFile>
#include <QString>

#include <cstdio>
#include <memory>
#include <string>

namespace {

// A "Vm...:" line of /proc/self/status, in KiB.
long StatusKb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray wanted = QByteArray(field) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(wanted))
            return line.mid(wanted.size()).trimmed().split(' ').first().toLong();
    }
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s token token-secret\n", argv[0]);
        return 2;
    }
    InitOAuthLibrary();
    const std::shared_ptr<const CAppConfig> config = CAppConfigStore::GetInstance().Get();
    const long before = StatusKb("VmRSS");

    CStopState stop;
    QString sinceId;
    CTwitterService service(*config, { {}, QString::fromLocal8Bit(argv[1]),
                                       QString::fromLocal8Bit(argv[2]) });
    CIcons icons(CSpriteBuilder::IconWidth);
    CStatusPopThread::PollTimeline(stop, service, { CTimeline::Kind::Home, {} }, sinceId, icons);
    std::size_t queued = 0;
    while (CTweets::GetInstance().Pop(true))
        ++queued;

    std::printf("timeline_rss_before: %.1f MiB\n", before / 1024.0);
    std::printf("timeline_peak_rss_growth: %.1f MiB\n", (StatusKb("VmHWM") - before) / 1024.0);
    std::printf("timeline_statuses_queued: %zu\n", queued);
    return 0;
}
