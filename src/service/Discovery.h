// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <string>

struct CHttpResponse;

// What a server's address turned out to speak.
struct CDiscovery
{
    enum class Result {
        Found,
        // The address is no http or https address of a host.
        BadAddress,
        // No answer arrived: no such host, no connection, or no answer in time.
        Unreachable,
        // The server turned the question down (a status other than "not found").
        Refused,
        // A web page stands where the API should answer.
        HtmlPage,
        // The server answered, but with neither API.
        NotFound,
    };
    Result m_nResult = Result::NotFound;
    // Found: the configuration's kind, API base and version segment for the server.
    std::string m_strKind;
    std::string m_strApiBase;
    std::string m_strApiVersion;
    // Refused: the status, and the server's own reason when it gave one.
    long m_nStatus = 0;
    QString m_strReason;

    // What an answer that is not the API asked for says of the server (never Found).
    static CDiscovery FromOtherAnswer(const CHttpResponse &response);
    // root with suffix taken off the address the answer came from, where a redirect may have
    // led; root itself when the answer's address does not end with suffix.
    static std::string RootOf(
        const CHttpResponse &response, const std::string &root, const std::string &suffix);
};
