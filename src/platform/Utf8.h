// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <string>
#include <string_view>

// Invalid UTF-8 becomes U+FFFD; embedded zero bytes are converted like any other.
QString Utf8ToWide(std::string_view text);
std::string WideToUtf8(const QString &text);
