// SPDX-License-Identifier: MIT
#pragma once

#include <QStringView>

#include <cstdint>

// Which characters may come before the number; null allows none, and no sign either.
using SpaceTest = bool (*)(char32_t c);

struct CReadInteger
{
    std::int64_t m_nValue = 0;
    bool m_bHasDigits = false;
};

// Reads a number the way the standard string-to-long conversion does: leading white space as
// isSpace tells it, an optional sign, then digits of base (letters of either case above 9) up to
// the first other character. No digits give 0. The magnitude stops growing at ceiling (at most
// 2^40), so a long run of digits never overflows.
CReadInteger ReadInteger(QStringView text, int base, SpaceTest isSpace, std::int64_t ceiling);

// The blank and the tab, the white space of a profile value.
bool IsBlankOrTab(char32_t c);
