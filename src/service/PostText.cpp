// SPDX-License-Identifier: MIT
#include "service/PostText.h"

#include <QUrl>

// Turns pieces of a server's status into text fit for one drawn line, and checks addresses before
// they are opened. The functions share no state, and input they can't use is dropped or gives an
// empty string.
void AppendCodePoint(QString &text, std::int64_t value)
{
    if (value <= 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return;
    const auto codePoint = static_cast<char32_t>(value);
    // U+1F600 lies beyond 16 bits and becomes the pair D83D DE00.
    if (QChar::requiresSurrogates(codePoint)) {
        text += QChar(QChar::highSurrogate(codePoint));
        text += QChar(QChar::lowSurrogate(codePoint));
    } else {
        text += QChar(static_cast<char16_t>(codePoint));
    }
}

QString FlattenPostText(QString text)
{
    if (const qsizetype zero = text.indexOf(QChar(0)); zero >= 0)
        text.truncate(zero);
    text.remove(u'\r');
    text.remove(u'\n');
    // A JSON escape can name half of a pair alone; the font has nothing to draw for it.
    for (qsizetype i = 0; i < text.size();) {
        // Whole pairs are tested first, as their halves are surrogates too. After a removal i
        // stays, because the next character has moved into its place.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            i += 2;
        else if (text[i].isSurrogate())
            text.remove(i, 1);
        else
            ++i;
    }
    return text;
}

QString SharedPostName(const QString &author, const QString &sharer)
{
    return author + QStringLiteral(" \u2190 ") + sharer;
}

QString WebAddress(const QString &address)
{
    // Strict mode rejects a malformed address instead of repairing it.
    const QUrl url(address, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty()
        || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return QString();
    return url.toString(QUrl::FullyEncoded);
}
