// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>

// The user's folders under the XDG Base Directory rules. A variable that is empty or holds a
// relative path counts as unset, as the rules ask.

// $XDG_CONFIG_HOME, else ~/.config.
QString UserConfigHome();
// The program's folder there: settings, the application configuration, the sealing key.
QString UserConfigFolder();
// The program's folder in each of $XDG_CONFIG_DIRS (else /etc/xdg), most important first.
QStringList SystemConfigFolders();
// The program's folder for files that live as long as the session: in $XDG_RUNTIME_DIR, else in
// the user's cache folder ($XDG_CACHE_HOME, else ~/.cache).
QString UserRuntimeFolder();
