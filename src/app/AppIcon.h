// SPDX-License-Identifier: MIT
#pragma once

#include <QIcon>

// Icon 128 of the program: the window icon, the tray icon and the picture of its own messages.
QIcon LoadAppIcon();
