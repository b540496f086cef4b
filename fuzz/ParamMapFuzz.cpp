// SPDX-License-Identifier: MIT
#include "service/twitter/ParamMap.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // A token answer reaches the parser as the raw body.
    const std::string body(reinterpret_cast<const char *>(data), size);
    CParamMap map;
    ParseQueryString(map, body);
    for (const auto &[name, value] : map) {
        // A value ends at the next '&', and every name found must give its own value back.
        if (value.find('&') != std::string::npos || GetParam(map, name) != value)
            std::abort();
        (void)GetParamWide(map, name);
    }
    return 0;
}
