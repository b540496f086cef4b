// SPDX-License-Identifier: MIT
#include "platform/WideCType.h"

#include <clocale>
#include <cwctype>

#include <locale.h>

namespace {

locale_t Utf8CType()
{
    // Built once and never freed: the locale object is shared by every thread for the whole run.
    static const locale_t locale = [] {
        locale_t made = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        if (made == static_cast<locale_t>(nullptr))
            made = newlocale(LC_CTYPE_MASK, "C.utf8", static_cast<locale_t>(nullptr));
        return made;
    }();
    return locale;
}

}

bool IsWideSpace(char32_t c)
{
    const locale_t locale = Utf8CType();
    if (locale == static_cast<locale_t>(nullptr))
        return std::iswspace(static_cast<wint_t>(c)) != 0;
    return iswspace_l(static_cast<wint_t>(c), locale) != 0;
}
