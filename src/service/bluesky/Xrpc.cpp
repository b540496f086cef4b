// SPDX-License-Identifier: MIT
#include "service/bluesky/Xrpc.h"

#include "platform/Utf8.h"
#include "service/Json.h"
#include "service/PercentEncode.h"

#include <QJsonDocument>

namespace {

// Builds the HTTP requests for XRPC calls and reads the responses into one answer type, sending
// nothing itself. A caller makes a request with XrpcQuery or XrpcProcedure, has it sent, and hands
// the response to ReadXrpcAnswer. Both builders get their address from XrpcUrl, and IsUnreserved
// picks the bytes a query value keeps unescaped. Nothing is kept between calls.
bool IsUnreserved(unsigned char byte)
{
    return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z')
        || (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_'
        || byte == '~';
}

QString XrpcUrl(const std::string &base, std::string_view nsid)
{
    return QString::fromStdString(base + "/xrpc/" + std::string(nsid));
}

} // namespace

CHttpRequest XrpcQuery(const std::string &base, std::string_view nsid, const CXrpcParams &params,
                       const std::string &token, std::size_t maxBytes)
{
    std::string query;
    for (const auto &[name, value] : params) {
        // The first parameter gets '?' and later ones '&', so a=1 and b=2 give "?a=1&b=2", and no
        // parameters leave the address without a query.
        query += query.empty() ? '?' : '&';
        // Only the value is escaped; the name goes in as it is, so it must already be fit for a
        // URL.
        query += name + '=' + PercentEncode(WideToUtf8(value), IsUnreserved);
    }
    CHttpRequest request(XrpcUrl(base, nsid) + QString::fromStdString(query));
    request.m_headers.push_back("Accept: application/json");
    if (!token.empty())
        request.m_headers.push_back("Authorization: Bearer " + token);
    request.m_nMaxBytes = maxBytes;
    return request;
}

CHttpRequest XrpcProcedure(const std::string &base, std::string_view nsid,
                           const QJsonObject &body, const std::string &token)
{
    CHttpRequest request(XrpcUrl(base, nsid));
    request.m_strMethod = "POST";
    request.m_headers.push_back("Accept: application/json");
    if (!body.isEmpty()) {
        request.m_headers.push_back("Content-Type: application/json");
        request.m_strBody = QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString();
    }
    if (!token.empty())
        request.m_headers.push_back("Authorization: Bearer " + token);
    return request;
}

CXrpcAnswer ReadXrpcAnswer(const CHttpResponse &response)
{
    CXrpcAnswer answer;
    answer.m_bArrived = response.m_bArrived;
    answer.m_nStatus = response.m_nStatus;
    answer.m_headers = response.m_headers;
    const std::optional<QJsonDocument> document = ParseJson(response.m_strBody);
    if (document && document->isObject()) {
        answer.m_bJson = true;
        answer.m_body = document->object();
        // A 200 body may have fields of these names as ordinary data, so they are read as a
        // refusal only for another status. A field that is absent or no string reads as empty.
        if (response.m_nStatus != 200) {
            answer.m_strError = answer.m_body.value(QLatin1String("error")).toString();
            answer.m_strMessage = answer.m_body.value(QLatin1String("message")).toString();
        }
    }
    return answer;
}

QString CXrpcAnswer::Describe() const
{
    if (!m_bArrived)
        return QStringLiteral("no answer");
    QString text = QStringLiteral("HTTP %1").arg(m_nStatus);
    const QString reason = m_strMessage.isEmpty() ? m_strError
        : m_strError.isEmpty()                     ? m_strMessage
                                                   : m_strError + QLatin1String(": ") + m_strMessage;
    // The text comes from the server: line breaks are folded into spaces and the length is capped
    // at 200 characters, so it fits in one log line.
    if (!reason.isEmpty())
        text += QLatin1String(", ") + reason.simplified().left(200);
    return text;
}
