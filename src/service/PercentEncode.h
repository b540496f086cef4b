// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

// Text with every byte that keep refuses written as %XX (upper-case hexadecimal).
inline std::string PercentEncode(std::string_view text, bool (*keep)(unsigned char byte))
{
    static constexpr char Hex[] = "0123456789ABCDEF";
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (keep(byte)) {
            escaped += c;
        } else {
            escaped += '%';
            escaped += Hex[byte >> 4];
            escaped += Hex[byte & 0x0F];
        }
    }
    return escaped;
}
