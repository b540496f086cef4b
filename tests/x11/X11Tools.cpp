// SPDX-License-Identifier: MIT
#include "X11Tools.h"

#include <QProcess>

// Blocks for up to ten seconds. A program that cannot start, runs out of time, crashes or exits
// with another status sets ok to false; output already read is still returned.
QString RunTool(const QString &program, const QStringList &arguments, bool *ok)
{
    QProcess process;
    process.start(program, arguments);
    const bool finished = process.waitForFinished(10000);
    if (ok != nullptr)
        *ok = finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return QString::fromUtf8(process.readAllStandardOutput());
}

bool XdoTool(const QStringList &arguments)
{
    bool ok = false;
    RunTool(QStringLiteral("xdotool"), arguments, &ok);
    return ok;
}
