#include "twitter/StatusReader.h"

#include "account/OAuth.h"
#include "app/AppConfig.h"
#include "display/Tweets.h"
#include "twitter/HttpClient.h"
#include "twitter/Icons.h"
#include "twitter/XmlParser.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

// Large enough to tell "beyond Unicode" from anything valid, small enough never to overflow.
constexpr std::int64_t ReferenceCeiling = 0x7FFFFFFF;

// The value of the reference body (the text between "&#" and ';'): decimal read the way wcstol
// reads it (leading white space, a sign, digits up to the first other character), or hexadecimal
// after an 'x'. No digits give 0.
std::int64_t ReferenceValue(QStringView body)
{
    qsizetype i = 0;
    int base = 10;
    bool negative = false;
    if (!body.isEmpty() && (body[0] == u'x' || body[0] == u'X')) {
        base = 16;
        i = 1;
    } else {
        while (i < body.size() && body[i].isSpace())
            ++i;
        if (i < body.size() && (body[i] == u'+' || body[i] == u'-')) {
            negative = body[i] == u'-';
            ++i;
        }
    }
    std::int64_t value = 0;
    for (; i < body.size(); ++i) {
        const char16_t c = body[i].unicode();
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            break;
        value = std::min(value * base + digit, ReferenceCeiling);
    }
    return negative ? -value : value;
}

void AppendReference(QString &result, std::int64_t value)
{
    // 0, surrogate halves and values beyond Unicode are not characters: dropped, so they can
    // neither end the text early nor leave a broken surrogate behind.
    if (value <= 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return;
    const auto codePoint = static_cast<char32_t>(value);
    if (QChar::requiresSurrogates(codePoint)) {
        result += QChar(QChar::highSurrogate(codePoint));
        result += QChar(QChar::lowSurrogate(codePoint));
    } else {
        result += QChar(static_cast<char16_t>(codePoint));
    }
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
            AppendReference(result, ReferenceValue(body));
            i = end + 1;
            continue;
        }
        result += text[i];
        ++i;
    }

    if (const qsizetype zero = result.indexOf(QChar(0)); zero >= 0)
        result.truncate(zero);
    result.remove(u'\r');
    result.remove(u'\n');
    result.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    result.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    result.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    result.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    return result;
}

void FetchTimeline(const std::atomic<bool> &stop, const CAppConfig &config, const std::string &url,
                   QString &sinceId, const std::string &token, const std::string &tokenSecret)
{
    std::vector<std::string> params;
    if (!sinceId.isEmpty())
        params.push_back("since_id=" + WideToUtf8(sinceId));
    const QString signedUrl = MakeSignedUrl(config.GetConsumerKey(), config.GetConsumerSecret(),
                                            url, params, token.c_str(), tokenSecret.c_str());

    std::string body;
    if (!FetchUrl(signedUrl, body, &stop))
        return;

    // A body cut short still yields the statuses read before the cut.
    auto document = std::make_unique<CXmlParser>();
    document->Load(Utf8ToWide(body));
    body.clear();

    const CXmlParser *statuses = document->FindChild(QStringLiteral("statuses"));
    if (statuses == nullptr || statuses->m_children.IsEmpty())
        return;

    CIcons &icons = CIcons::GetInstance();
    CTweets &queue = CTweets::GetInstance();
    // The newest status comes first; walking backwards queues the oldest first.
    for (auto it = statuses->m_children.end(); it != statuses->m_children.begin();) {
        --it;
        if (stop)
            return;
        const CXmlParser &status = **it;
        if (status.GetName() != QLatin1String("status"))
            continue;

        auto tweet = std::make_unique<CTweet>();
        if (const CXmlParser *user = status.FindChild(QStringLiteral("user"))) {
            tweet->m_strName = user->GetChildText(QStringLiteral("screen_name"));
            tweet->m_pImage = icons.GetIcon(user->GetChildText(QStringLiteral("id")),
                                            user->GetChildText(QStringLiteral("profile_image_url")),
                                            &stop);
        }
        // A stop during the icon download abandons it; the status is left for the next request
        // rather than shown without its icon.
        if (stop)
            return;
        sinceId = status.GetChildText(QStringLiteral("id"));
        tweet->m_strText = DecodeTweetText(status.GetChildText(QStringLiteral("text")));
        queue.Push(std::move(tweet));
    }
}
