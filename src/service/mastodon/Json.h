// SPDX-License-Identifier: MIT
#pragma once

#include <QJsonDocument>
#include <QString>

#include <optional>
#include <string_view>

// The answer as a JSON document; nothing when it is no JSON.
std::optional<QJsonDocument> ParseJson(std::string_view body);

// The server's own reason from an answer's "error" and "error_description", for the log or a
// message; empty when the answer carries none.
QString JsonError(std::string_view body);
