// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

// Runs one of the X server's command-line clients (xwininfo, xprop, import, xdotool...) and
// returns its standard output; ok, when given, says whether it ended with status 0 in time.
QString RunTool(const QString &program, const QStringList &arguments, bool *ok = nullptr);

// Keys and the mouse the way a user's reach the X server; true when xdotool ended well.
bool XdoTool(const QStringList &arguments);
