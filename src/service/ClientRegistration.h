// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <string>

// The program's registration as a client of a server that registers clients itself.
struct CClientRegistration
{
    enum class Result {
        Registered,
        // No answer arrived, or the answer held no client.
        Failed,
        // The server turned the registration down.
        Refused,
    };
    Result m_nResult = Result::Failed;
    // Registered: what the configuration keeps as its consumer pair.
    std::string m_strClientId;
    std::string m_strClientSecret;
    // Refused: the status, and the server's own reason when it gave one.
    long m_nStatus = 0;
    QString m_strReason;
};
