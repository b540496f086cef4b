// SPDX-License-Identifier: MIT
#pragma once

#include "service/AppPasswordSignIn.h"
#include "service/ClientRegistration.h"
#include "service/Discovery.h"
#include "settings/AppConfig.h"

#include <QString>

#include <atomic>
#include <optional>
#include <string>

// What the user typed in the server settings.
struct CServerForm
{
    // The server's address; empty when the fields below name an API v1 server by hand.
    std::string m_strAddress {};
    std::string m_strApiBase {};
    std::string m_strApiVersion {};
    std::string m_strConsumerKey {};
    std::string m_strConsumerSecret {};
    // A Bluesky account instead of a server's address: the handle, its app password (never
    // stored) and the entryway the handle is resolved at.
    bool m_bBluesky = false;
    QString m_strHandle {};
    QString m_strAppPassword {};
    std::string m_strEntryway {};
};

// The configuration the server settings make of a form: what the address speaks, asked of the
// server, and for a server that registers its clients itself, the program's registration there.
struct CServerSetup
{
    // Set when the form named an address.
    std::optional<CDiscovery> m_discovery;
    // Set when the server was asked to register the program.
    std::optional<CClientRegistration> m_registration;
    // Set when the form signed in with an app password; its account then replaces the stored one.
    std::optional<CAppPasswordSignIn> m_signIn;
    // Usable when the setup succeeded.
    CAppConfig m_config;
    // Why the setup failed, for the user; empty when it succeeded.
    QString m_strProblem;

    bool IsReady() const { return m_strProblem.isEmpty(); }
};

// Runs the setup; goes on the network (call it on a worker) unless the form names no address.
// A server the current configuration already names as the same kind keeps its registration.
// The directory of did:plc documents comes from the current configuration.
CServerSetup SetUpServer(
    const std::atomic<bool> &stop, const CServerForm &form, const CAppConfig &current);

// How the server settings name a kind of server; empty for no kind.
QString ServerKindName(const std::string &kind);
