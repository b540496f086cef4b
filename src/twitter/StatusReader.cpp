#include "twitter/StatusReader.h"

#include "display/Tweets.h"
#include "platform/IntegerReader.h"
#include "twitter/AppConfig.h"
#include "twitter/HttpClient.h"
#include "twitter/Icons.h"
#include "twitter/OAuth.h"
#include "twitter/XmlParser.h"

#include <QUrl>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

Q_LOGGING_CATEGORY(lcPoll, "corvane.poll", QtWarningMsg)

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

// An error document (<hash><error>...</error></hash>) says why a request was refused.
QString DescribeOtherAnswer(const CXmlParser &parser)
{
    for (const auto &root : parser.m_children) {
        if (root->GetName().isEmpty())
            continue;
        QString description =
            QStringLiteral("no statuses: the answer is <%1>").arg(root->GetName());
        const QString error = root->GetChildText(QStringLiteral("error")).simplified();
        if (!error.isEmpty())
            description += QStringLiteral(", error: ") + error.left(200);
        return description;
    }
    return QStringLiteral("no statuses: the answer holds no element");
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

CStatusPage ReadStatuses(const QString &document)
{
    // A body cut short still yields the statuses read before the cut.
    CXmlParser parser;
    const bool whole = parser.Load(document);

    CStatusPage page;
    if (!whole)
        page.m_strProblem = CXmlParser::m_strLastError.simplified();
    const CXmlParser *statuses = parser.FindChild(QStringLiteral("statuses"));
    // Servers like GNU social wrap a list timeline with its paging cursors.
    if (statuses == nullptr) {
        if (const CXmlParser *wrapped = parser.FindChild(QStringLiteral("statuses_list")))
            statuses = wrapped->FindChild(QStringLiteral("statuses"));
    }
    if (statuses == nullptr) {
        if (whole)
            page.m_strProblem = DescribeOtherAnswer(parser);
        return page;
    }
    // The newest status comes first; walking backwards gives the oldest first.
    for (auto it = statuses->m_children.end(); it != statuses->m_children.begin();) {
        --it;
        const CXmlParser &status = **it;
        if (status.GetName() != QLatin1String("status"))
            continue;
        CStatus read;
        if (const CXmlParser *user = status.FindChild(QStringLiteral("user"))) {
            read.m_bHasUser = true;
            read.m_strName = user->GetChildText(QStringLiteral("screen_name"));
            read.m_strUserId = user->GetChildText(QStringLiteral("id"));
            read.m_strIconUrl = user->GetChildText(QStringLiteral("profile_image_url"));
        }
        read.m_strId = status.GetChildText(QStringLiteral("id"));
        read.m_strText = DecodeTweetText(status.GetChildText(QStringLiteral("text")));
        page.m_statuses.push_back(std::move(read));
    }
    if (!page.m_statuses.empty())
        page.m_strNewSinceId = page.m_statuses.back().m_strId;
    return page;
}

bool IsNewerId(const QString &id, const QString &sinceId)
{
    const auto isNumber = [](const QString &text) {
        return !text.isEmpty()
            && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    };
    if (!isNumber(id) || !isNumber(sinceId))
        return true;
    // Ids may exceed every integer type: compared as digit strings without leading zeros.
    const auto significant = [](const QString &text) {
        qsizetype zeros = 0;
        while (zeros < text.size() && text[zeros] == u'0')
            ++zeros;
        return QStringView(text).sliced(zeros);
    };
    const QStringView newer = significant(id);
    const QStringView older = significant(sinceId);
    if (newer.size() != older.size())
        return newer.size() > older.size();
    return newer.compare(older) > 0;
}

std::size_t QueueStatuses(const std::atomic<bool> &stop, const std::vector<CStatus> &statuses,
                          QString &sinceId)
{
    CIcons &icons = CIcons::GetInstance();
    CTweets &queue = CTweets::GetInstance();
    std::size_t queued = 0;
    for (const CStatus &status : statuses) {
        if (stop)
            return queued;
        auto tweet = std::make_unique<CTweet>();
        tweet->m_strName = status.m_strName;
        if (status.m_bHasUser)
            tweet->m_pImage = icons.GetIcon(status.m_strUserId, status.m_strIconUrl, &stop);
        // A stop during the icon download abandons it; the status is left for the next request
        // rather than shown without its icon.
        if (stop)
            return queued;
        sinceId = status.m_strId;
        tweet->m_strText = status.m_strText;
        queue.Push(std::move(tweet));
        ++queued;
    }
    return queued;
}

void FetchTimeline(const std::atomic<bool> &stop, const CAppConfig &config, const std::string &url,
                   QString &sinceId, const std::string &token, const std::string &tokenSecret)
{
    std::vector<std::string> params;
    if (!sinceId.isEmpty())
        params.push_back("since_id=" + WideToUtf8(sinceId));
    const QString signedUrl = MakeSignedUrl(config.GetConsumerKey(), config.GetConsumerSecret(),
                                            url, params, token.c_str(), tokenSecret.c_str());

    // The path alone: the query carries the signature and the token.
    const QString path = QUrl(QString::fromStdString(url)).path();
    std::string body;
    if (!FetchUrl(signedUrl, body, &stop)) {
        qCDebug(lcPoll).noquote() << path << "no answer";
        return;
    }
    CStatusPage page = ReadStatuses(Utf8ToWide(body));
    body.clear();
    // Some servers ignore since_id and answer statuses already shown: each is shown once.
    std::erase_if(page.m_statuses,
                  [&](const CStatus &status) { return !IsNewerId(status.m_strId, sinceId); });
    const std::size_t queued = QueueStatuses(stop, page.m_statuses, sinceId);
    if (!page.m_strProblem.isEmpty())
        qCDebug(lcPoll).noquote() << path << page.m_strProblem;
    qCDebug(lcPoll).noquote() << path << page.m_statuses.size() << "statuses read," << queued
                              << "queued";
}
