// SPDX-License-Identifier: MIT
#pragma once

#include "service/HttpClient.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <optional>
#include <string>
#include <string_view>

// A POST of body as JSON: at least one small server misreads a form-encoded body.
CHttpRequest JsonPost(const QString &url, const QJsonObject &body);

// A GET on the account's behalf.
CHttpRequest BearerGet(const QString &url, const std::string &token);

// The answer as a JSON document; nothing when it is no JSON.
std::optional<QJsonDocument> ParseJson(std::string_view body);

// The server's own reason from an answer's "error" and "error_description", for the log or a
// message; empty when the answer carries none.
QString JsonError(std::string_view body);
