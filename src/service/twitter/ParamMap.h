// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <map>
#include <string>

// Parameters of a form-encoded token answer, by name in ascending byte order. Values stay
// exactly as they arrived: no percent-decoding, no trimming.
using CParamMap = std::map<std::string, std::string>;

// Fills map from "name=value&name=value". A repeated name keeps its first value; a trailing
// segment without "=" is dropped; a value may contain "=".
void ParseQueryString(CParamMap &map, const std::string &text);

// The value, or an empty string when the name is absent.
std::string GetParam(const CParamMap &map, const std::string &name);
QString GetParamWide(const CParamMap &map, const std::string &name);
