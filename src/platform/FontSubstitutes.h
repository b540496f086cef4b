// SPDX-License-Identifier: MIT
#pragma once

#include <QStringList>

// Debian's Japanese families that stand in for the Windows one the texts were laid out with,
// best first.
QStringList SubstituteFontFamilies();
