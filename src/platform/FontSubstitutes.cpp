// SPDX-License-Identifier: MIT
#include "platform/FontSubstitutes.h"

// Returns a fixed list without checking whether any family is installed.
QStringList SubstituteFontFamilies()
{
    return { QStringLiteral("IPAPGothic"), QStringLiteral("VL PGothic"),
             QStringLiteral("Noto Sans CJK JP") };
}
