// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// Prepares a status text for the band: numeric character references, line breaks removed, and a
// second round of the markup escapes (the text arrives escaped twice).
QString DecodeTweetText(const QString &text);
