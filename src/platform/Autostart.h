// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

// The desktop session's autostart entry for the program (XDG Autostart): while the file is
// there, the session starts the program with --start when the user logs in.
class CAutostart
{
public:
    // In $XDG_CONFIG_HOME/autostart, or ~/.config/autostart when that is unset or relative.
    static QString EntryPath();
    static bool IsEnabled();
    // Writes an entry that starts program; false when it could not be written.
    static bool Enable(const QString &program);
    // Removes the entry; true when none is left.
    static bool Disable();

    // The entry's text for program: its Exec line quotes the path as desktop entries must.
    static QByteArray EntryText(const QString &program);
    // One argument of an Exec line, quoted where it holds a reserved character.
    static QString QuoteExecArgument(const QString &argument);
};
