// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// Whether the text holds kana, CJK ideographs or full-width forms: a text not yet translated.
inline bool HasJapanese(const QString &text)
{
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if ((u >= 0x3000 && u <= 0x30FF) || (u >= 0x4E00 && u <= 0x9FFF) ||
            (u >= 0xFF00 && u <= 0xFFEF))
            return true;
    }
    return false;
}
