// SPDX-License-Identifier: MIT
#pragma once

#include <QJsonObject>
#include <QString>

#include <string>

// The handle as it is sent: trimmed, without the leading '@' people write (the server refuses
// it), in lower case as handles compare.
QString HandleOf(const QString &typed);

// Where did's document is read: the PLC directory for did:plc, the host's well-known path for
// did:web; empty for any other method.
QString DidDocumentUrl(const QString &did, const std::string &plcDirectory);

// What a DID document says of the account.
struct CDidDocumentRead
{
    enum class Result {
        Read,
        // Not the document of the DID asked for, or no PDS service in it.
        BadDocument,
        HandleNotClaimed,
    };
    Result m_nResult = Result::BadDocument;
    // Read: the PDS's address, normalized.
    std::string m_strPds;
};
CDidDocumentRead ReadDidDocument(
    const QJsonObject &document, const QString &did, const QString &handle);
