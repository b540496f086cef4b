// SPDX-License-Identifier: MIT
#include "platform/IntegerReader.h"

#include <algorithm>

namespace {

// Turns the digits at the start of a text into a clamped 64-bit number: DigitValue maps one
// character to its value or -1, and ReadInteger stops at the first value outside the base.
int DigitValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'z')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'Z')
        return c - u'A' + 10;
    return -1;
}

} // namespace

CReadInteger ReadInteger(QStringView text, int base, SpaceTest isSpace, std::int64_t ceiling)
{
    qsizetype i = 0;
    bool negative = false;
    if (isSpace != nullptr) {
        while (i < text.size() && isSpace(text[i].unicode()))
            ++i;
        if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
            negative = text[i] == u'-';
            ++i;
        }
    }
    CReadInteger result;
    for (; i < text.size(); ++i) {
        const int digit = DigitValue(text[i].unicode());
        if (digit < 0 || digit >= base)
            break;
        // Clamped after each digit, so the product stays small: with base 10 and ceiling 100,
        // "999" goes 9, 99, 100. The sign comes later, so -100 is reachable too.
        result.m_nValue = std::min(result.m_nValue * base + digit, ceiling);
        result.m_bHasDigits = true;
    }
    if (negative)
        result.m_nValue = -result.m_nValue;
    return result;
}

bool IsBlankOrTab(char32_t c)
{
    return c == U' ' || c == U'\t';
}
