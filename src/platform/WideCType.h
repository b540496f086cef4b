// SPDX-License-Identifier: MIT
#pragma once

// The wide-character white-space test of a UTF-8 character-type locale, whatever the process's
// global locale is, so full-width spaces (U+3000) count as white space everywhere.
bool IsWideSpace(char32_t c);
