// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The folder of the running executable, ending with '/'. Worked out on the first call; later
// calls, from any thread, only read the cached text.
QString GetExeDir();

// Creates the folder (and any missing parent) for its owner alone: mode 0700 from the start, or
// set to it when the folder exists. False when the path is a link or anything but a folder, or
// cannot be made private.
bool MakePrivateFolder(const QString &folder);

// Splits text at every separator; an empty text gives no elements, a trailing separator a last
// empty element. With trim, white space is removed from both ends of every element.
void SplitString(QStringList &result, const QString &text, const QString &separator, bool trim);

// Splits text into lines at each CR LF, lone LF or lone CR: a file edited by hand may hold any of
// them. An empty text gives no lines; a trailing break a last empty line.
QStringList SplitLines(const QString &text);

// Writes bytes to a temporary file beside path (mode 0600), syncs it and renames it over path, so
// a reader sees the old file or the new one, never a half-written one. When path is a symbolic
// link the file it names is replaced and the link stays. False leaves path as it was.
bool ReplaceFile(const QString &path, const QByteArray &bytes);
