// SPDX-License-Identifier: MIT
#include "platform/Utf8.h"

#include <QByteArray>
#include <QStringDecoder>

QString Utf8ToWide(std::string_view text)
{
    if (text.empty())
        return QString();
    // A leading byte order mark is text like any other here, not something to drop.
    QStringDecoder decoder(QStringDecoder::Utf8,
        QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
}

std::string WideToUtf8(const QString &text)
{
    if (text.isEmpty())
        return std::string();
    // Qt writes '?' for a lone surrogate; U+FFFD keeps it visibly a replaced character.
    QString mended;
    const QString *source = &text;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const bool pairStart
            = c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        if (pairStart) {
            ++i;
            continue;
        }
        if (c.isSurrogate()) {
            if (source == &text) {
                mended = text;
                source = &mended;
            }
            mended[i] = QChar::ReplacementCharacter;
        }
    }
    const QByteArray bytes = source->toUtf8();
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}
