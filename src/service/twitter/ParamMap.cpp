// SPDX-License-Identifier: MIT
#include "service/twitter/ParamMap.h"

// Splits a form-encoded answer into a map and looks values up in it, an absent name reading as an
// empty string.
void ParseQueryString(CParamMap &map, const std::string &text)
{
    // Values from an earlier answer must not remain, as emplace below would keep them over new
    // ones.
    map.clear();
    std::size_t pos = 0;
    for (;;) {
        const std::size_t equals = text.find('=', pos);
        if (equals == std::string::npos)
            return;
        std::string key = text.substr(pos, equals - pos);
        // The search starts after the first "=", so "a=1&b=x=y" gives a as "1" and b as "x=y".
        const std::size_t amp = text.find('&', equals + 1);
        if (amp == std::string::npos) {
            map.emplace(std::move(key), text.substr(equals + 1));
            return;
        }
        map.emplace(std::move(key), text.substr(equals + 1, amp - equals - 1));
        pos = amp + 1;
    }
}

std::string GetParam(const CParamMap &map, const std::string &name)
{
    const auto found = map.find(name);
    return found == map.end() ? std::string() : found->second;
}

QString GetParamWide(const CParamMap &map, const std::string &name)
{
    // The system's 8-bit code page is UTF-8 here.
    return QString::fromStdString(GetParam(map, name));
}
