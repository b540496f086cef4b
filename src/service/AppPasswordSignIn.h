// SPDX-License-Identifier: MIT
#pragma once

#include "service/Service.h"

#include <QString>

#include <string>

// What the user typed to sign in with an app password.
struct CAppPasswordForm
{
    // As typed: "alice.bsky.social" or "@alice.example.com".
    QString m_strHandle;
    QString m_strAppPassword;
    // Where the handle is resolved, and where a did:plc document is read; both normalized.
    std::string m_strEntryway;
    std::string m_strPlcDirectory;
};

// What a sign-in with an app password gave.
struct CAppPasswordSignIn
{
    enum class Result {
        SignedIn,
        // Nothing that could be a handle was typed.
        BadHandle,
        // The entryway knows no such handle.
        HandleNotFound,
        // No answer arrived from m_strServer.
        Unreachable,
        // m_strServer turned a step down for another reason.
        Refused,
        // The DID's document could not be read, or names no PDS.
        BadDidDocument,
        // The DID's document does not name the handle: the handle is not the DID's.
        HandleNotInDocument,
        // The handle or the password is wrong.
        WrongPassword,
        // The account asks for a code sent by mail: it was given its main password.
        NeedsAppPassword,
        // The session opened is another DID's than the handle's.
        OtherAccount,
    };
    Result m_nResult = Result::BadHandle;
    // Signed in: the handle as the session names it, the access JWT and the refresh JWT.
    CAccount m_account;
    // The account's PDS, normalized; and its DID once resolved.
    std::string m_strPds;
    QString m_strDid;
    // A failure: the server that answered or did not, its status, and its own words.
    QString m_strServer;
    long m_nStatus = 0;
    QString m_strReason;

    bool IsSignedIn() const { return m_nResult == Result::SignedIn; }
};
