// SPDX-License-Identifier: MIT
#include "service/twitter/TweetText.h"
#include "Surrogates.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Texts come out of the XML reader, which reads UTF-8 turned into UTF-16.
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString band = DecodeTweetText(text);
    // The band draws one line: no line break, no NUL, no half of a pair; and no reference is
    // shorter than what it stands for, so the text never grows.
    if (band.contains(u'\r') || band.contains(u'\n') || band.contains(QChar(0))
        || HasBrokenSurrogate(band) || band.size() > text.size())
        std::abort();
    return 0;
}
