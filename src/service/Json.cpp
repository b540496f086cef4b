// SPDX-License-Identifier: MIT
#include "service/Json.h"

// Builds requests that carry JSON or ask for it, and reads JSON answers. JsonPost and BearerGet
// only fill a CHttpRequest, which the caller has to send. JsonError reads through ParseJson, so a
// body that is no JSON, or whose top level is no object, gives an empty reason instead of a
// failure.
CHttpRequest JsonPost(const QString &url, const QJsonObject &body)
{
    CHttpRequest request(url);
    request.m_strMethod = "POST";
    request.m_headers.push_back("Content-Type: application/json");
    request.m_strBody = QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString();
    return request;
}

CHttpRequest BearerGet(const QString &url, const std::string &token)
{
    CHttpRequest request(url);
    request.m_headers = { "Authorization: Bearer " + token, "Accept: application/json" };
    return request;
}

std::optional<QJsonDocument> ParseJson(std::string_view body)
{
    QJsonParseError error;
    // The byte array borrows body's memory without a copy, so body has to stay alive until the
    // parse is done.
    QJsonDocument document = QJsonDocument::fromJson(
        QByteArray::fromRawData(body.data(), static_cast<qsizetype>(body.size())), &error);
    if (error.error != QJsonParseError::NoError)
        return std::nullopt;
    return document;
}

QString JsonError(std::string_view body)
{
    const std::optional<QJsonDocument> document = ParseJson(body);
    if (!document || !document->isObject())
        return {};
    const QJsonObject object = document->object();
    const QString error = object.value(QLatin1String("error")).toString();
    const QString description = object.value(QLatin1String("error_description")).toString();
    // A description that only repeats the error is not shown twice; "a" with "b" gives "a: b".
    if (description.isEmpty() || description == error)
        return error;
    if (error.isEmpty())
        return description;
    return error + QLatin1String(": ") + description;
}
