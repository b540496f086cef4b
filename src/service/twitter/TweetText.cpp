// SPDX-License-Identifier: MIT
#include "service/twitter/TweetText.h"

#include "platform/IntegerReader.h"
#include "service/PostText.h"

#include <cstdint>
#include <utility>

namespace {

// Large enough to tell "beyond Unicode" from anything valid, small enough never to overflow.
constexpr std::int64_t ReferenceCeiling = 0x7FFFFFFF;

// The value of the reference body (the text between "&#" and ';'): decimal read the way wcstol
// reads it, or hexadecimal digits alone after an 'x'.
std::int64_t ReferenceValue(QStringView body)
{
    const auto isSpace = [](char32_t c) { return QChar::isSpace(c); };
    if (!body.isEmpty() && (body[0] == u'x' || body[0] == u'X'))
        return ReadInteger(body.mid(1), 16, nullptr, ReferenceCeiling).m_nValue;
    return ReadInteger(body, 10, isSpace, ReferenceCeiling).m_nValue;
}

} // namespace

QString DecodeTweetText(const QString &text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        if (text[i] == u'&' && i + 1 < text.size() && text[i + 1] == u'#') {
            const qsizetype bodyStart = i + 2;
            qsizetype end = text.indexOf(u';', bodyStart);
            if (end < 0)
                end = text.size();
            const QStringView body = QStringView(text).mid(bodyStart, end - bodyStart);
            AppendCodePoint(result, ReferenceValue(body));
            i = end + 1;
            continue;
        }
        result += text[i];
        ++i;
    }

    result = FlattenPostText(std::move(result));
    result.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    result.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    result.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    result.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    return result;
}
