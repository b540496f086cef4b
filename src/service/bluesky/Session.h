// SPDX-License-Identifier: MIT
#pragma once

#include "service/Service.h"
#include "service/bluesky/Xrpc.h"

#include <atomic>
#include <cstddef>
#include <string>
#include <string_view>

// The account's session on its PDS: every call on the account's behalf goes through it, so an
// access token that expired is renewed in one place.
class CSession
{
public:
    // account's token is the access JWT, its secret the refresh JWT.
    CSession(std::string pds, CAccount account);

    // A query with the access token. One that expired is renewed once and the query asked again.
    CXrpcAnswer Query(const std::atomic<bool> &stop, std::string_view nsid,
        const CXrpcParams &params, std::size_t maxBytes = FetchUrlMaxBytes);
    // Ends the session on the PDS, so neither token is good any more; true when the PDS said so,
    // or had already ended it.
    bool Delete(const std::atomic<bool> &stop);

    const std::string &Pds() const { return m_strPds; }
    const CAccount &Account() const { return m_account; }
    // True once the pair was renewed: Account() then holds the pair to store.
    bool IsRenewed() const { return m_bRenewed; }
    // True once the server refused the session (its token, or a renewal): nothing more can be
    // asked with it until the user signs in again.
    bool IsRefused() const { return m_bRefused; }

private:
    // A procedure that only the refresh token may call.
    CXrpcAnswer CallWithRefreshToken(const std::atomic<bool> &stop, std::string_view nsid) const;
    // Asks for a new pair with the refresh token; false when none came.
    bool Refresh(const std::atomic<bool> &stop);

    const std::string m_strPds;
    CAccount m_account;
    bool m_bRenewed = false;
    bool m_bRefused = false;
};
