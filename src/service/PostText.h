// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <cstdint>

// What every kind of server's status text goes through on its way to the band.

// Appends the character of a numeric reference. 0, surrogate halves and values beyond Unicode are
// no characters: they are dropped, so they can neither end the text early nor leave a broken
// surrogate behind.
void AppendCodePoint(QString &text, std::int64_t value);

// The band draws one line: the text up to its first NUL, with every line break removed (not
// replaced by a space), and without a surrogate that stands without its other half.
QString FlattenPostText(QString text);

// The name a shared post (a boost, a repost) shows: its author's, then who shared it. The band's
// font draws this arrow; a double one would fall back to another font.
QString SharedPostName(const QString &author, const QString &sharer);

// address when it is an absolute http or https URL with a host, else empty: only such an address
// is ever handed to the browser.
QString WebAddress(const QString &address);
