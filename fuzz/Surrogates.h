// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// True when a surrogate stands without its other half: decoded text must never hold one.
inline bool HasBrokenSurrogate(const QString &text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            return true;
    }
    return false;
}
