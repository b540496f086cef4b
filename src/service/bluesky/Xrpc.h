// SPDX-License-Identifier: MIT
#pragma once

#include "service/HttpClient.h"

#include <QJsonObject>
#include <QString>

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// A query's parameters in order; a name may repeat (uris, reasons).
using CXrpcParams = std::vector<std::pair<std::string, QString>>;

// A query (GET /xrpc/<nsid>) on the server at base, with the token as its bearer when one is
// given.
CHttpRequest XrpcQuery(const std::string &base, std::string_view nsid, const CXrpcParams &params,
                       const std::string &token, std::size_t maxBytes = FetchUrlMaxBytes);
// A procedure (POST /xrpc/<nsid>) with a JSON body; an empty body sends none, as the procedures
// that take only the bearer expect.
CHttpRequest XrpcProcedure(const std::string &base, std::string_view nsid,
                           const QJsonObject &body, const std::string &token);

// What an XRPC answer says.
struct CXrpcAnswer
{
    // False when no answer arrived.
    bool m_bArrived = false;
    long m_nStatus = 0;
    // The body when it is a JSON object, whatever the status.
    QJsonObject m_body;
    bool m_bJson = false;
    // A refusal's "error" name ("ExpiredToken") and "message"; empty when the answer has none.
    QString m_strError;
    QString m_strMessage;
    // The response headers, names in lower case.
    std::map<std::string, std::string> m_headers;

    bool IsOk() const { return m_bArrived && m_nStatus == 200 && m_bJson; }
    // The server's refusal for the log or a message: "HTTP 400, ExpiredToken: Token has expired".
    QString Describe() const;
};

CXrpcAnswer ReadXrpcAnswer(const CHttpResponse &response);
