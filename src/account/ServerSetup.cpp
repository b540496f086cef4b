// SPDX-License-Identifier: MIT
#include "account/ServerSetup.h"

#include "platform/Texts.h"
#include "service/Services.h"

namespace {

// The form's API v1 fields, for a server found at apiBase or, with no address, as typed.
CServerSetup WithTypedFields(CServerSetup setup, const CServerForm &form,
    const std::string &apiBase, const std::string &apiVersion)
{
    // The consumer key and secret come from the form even when the base and version were
    // discovered, since discovery supplies no such pair.
    if (setup.m_config.Assign(apiBase, apiVersion, form.m_strConsumerKey, form.m_strConsumerSecret,
            CAppConfig::KindTwitter))
        return setup;
    // A missing field gets a text of its own, any other error the configuration's. With
    // m_discovery set the server was found and the text names its address; without it the user
    // typed everything by hand and is told that fields are missing.
    switch (setup.m_config.GetError()) {
    case CAppConfig::Error::MissingApiBase:
    case CAppConfig::Error::MissingConsumerKey:
    case CAppConfig::Error::MissingConsumerSecret:
        setup.m_strProblem = setup.m_discovery
            ? LoadText(TextId::ServerNeedsConsumer).arg(QString::fromStdString(form.m_strAddress))
            : LoadText(TextId::ServerFieldsMissing);
        break;
    default:
        setup.m_strProblem = setup.m_config.GetErrorText();
        break;
    }
    return setup;
}

// Turns a failed discovery into the text for the user. Found gives an empty string, which IsReady
// would read as success, so the caller asks only about the other results.
QString NotFoundText(const CDiscovery &discovery, const QString &address)
{
    switch (discovery.m_nResult) {
    case CDiscovery::Result::Found:
        break;
    case CDiscovery::Result::BadAddress:
        return LoadText(TextId::ServerBadAddress);
    case CDiscovery::Result::Unreachable:
        return LoadText(TextId::ServerUnreachable).arg(address);
    case CDiscovery::Result::Refused:
        return LoadText(TextId::ServerRefused)
            .arg(address)
            .arg(discovery.m_nStatus)
            .arg(discovery.m_strReason);
    case CDiscovery::Result::HtmlPage:
        return LoadText(TextId::ServerHtmlPage).arg(address);
    case CDiscovery::Result::NotFound:
        return LoadText(TextId::ServerNotFound).arg(address);
    }
    return QString();
}

QString RegistrationText(const CClientRegistration &registration, const QString &address)
{
    // Only a refusal has a status and a reason to show; every other failure gets the general text.
    if (registration.m_nResult == CClientRegistration::Result::Refused)
        return LoadText(TextId::RegistrationRefused)
            .arg(address)
            .arg(registration.m_nStatus)
            .arg(registration.m_strReason);
    return LoadText(TextId::RegistrationFailed).arg(address);
}

// The handle shown is the one the user typed, while the server and the DID come from the sign-in's
// own findings. SignedIn has no text, so this is called for failures only.
QString SignInText(const CAppPasswordSignIn &signIn, const QString &handle)
{
    using Result = CAppPasswordSignIn::Result;
    const QString reason = signIn.m_strReason;
    switch (signIn.m_nResult) {
    case Result::SignedIn:
        break;
    case Result::BadHandle:
        return LoadText(TextId::SignInNoHandle);
    case Result::HandleNotFound:
        return LoadText(TextId::SignInHandleNotFound).arg(handle, signIn.m_strServer, reason);
    case Result::Unreachable:
        return LoadText(TextId::ServerUnreachable).arg(signIn.m_strServer);
    case Result::Refused:
        return LoadText(TextId::ServerRefused)
            .arg(signIn.m_strServer)
            .arg(signIn.m_nStatus)
            .arg(reason);
    case Result::BadDidDocument:
        return LoadText(TextId::SignInBadDidDocument).arg(signIn.m_strDid, signIn.m_strServer);
    case Result::HandleNotInDocument:
        return LoadText(TextId::SignInHandleNotInDocument).arg(handle, signIn.m_strDid);
    case Result::WrongPassword:
        return LoadText(TextId::SignInWrongPassword).arg(reason);
    case Result::NeedsAppPassword:
        return LoadText(TextId::SignInNeedsAppPassword).arg(reason);
    case Result::OtherAccount:
        return LoadText(TextId::SignInOtherAccount).arg(signIn.m_strServer, handle);
    }
    return QString();
}

// Makes a configuration from a handle and an app password. The user names no API base: it is the
// server the sign-in reports in m_strPds.
CServerSetup SignIn(
    const std::atomic<bool> &stop, const CServerForm &form, const CAppConfig &current)
{
    CServerSetup setup;
    // Trimmed for the messages only; the sign-in gets the handle as typed.
    const QString shownHandle = form.m_strHandle.trimmed();
    // An empty field is the network's own entryway.
    const QByteArray typed = QByteArray::fromStdString(form.m_strEntryway).trimmed();
    // Trimming comes first, so a field of nothing but spaces also falls back to DefaultEntryway.
    const std::optional<std::string> entryway = CAppConfig::NormalizeAddress(
        typed.isEmpty() ? std::string(CAppConfig::DefaultEntryway) : typed.toStdString());
    if (!entryway) {
        setup.m_strProblem = LoadText(TextId::ServerBadAddress);
        return setup;
    }
    const CAppPasswordForm signInForm { form.m_strHandle, form.m_strAppPassword, *entryway,
        current.GetPlcDirectory() };
    // Kept in the setup even when it fails, so the caller can look at the result as well as the
    // text.
    setup.m_signIn = Services::SignInWithAppPassword(stop, signInForm);
    const CAppPasswordSignIn &signIn = *setup.m_signIn;
    if (!signIn.IsSignedIn()) {
        setup.m_strProblem = SignInText(signIn, shownHandle);
        return setup;
    }
    // This kind is set up without a version, consumer key or secret, hence the three empty
    // strings.
    if (!setup.m_config.Assign(signIn.m_strPds, std::string(), std::string(), std::string(),
            CAppConfig::KindBluesky)) {
        setup.m_strProblem = setup.m_config.GetErrorText();
        return setup;
    }
    // The normalized address is kept, not the typed text, and only once Assign has accepted the
    // rest.
    setup.m_config.SetEntryway(*entryway);
    return setup;
}

} // namespace

// A server found from its address, or API v1 fields typed by hand.
static CServerSetup SetUpOtherServer(
    const std::atomic<bool> &stop, const CServerForm &form, const CAppConfig &current)
{
    CServerSetup setup;
    const QByteArray address = QByteArray::fromStdString(form.m_strAddress).trimmed();
    // Without an address nothing is asked of the network; the typed base and version are used as
    // they are.
    if (address.isEmpty())
        return WithTypedFields(setup, form, form.m_strApiBase, form.m_strApiVersion);

    const QString shown = QString::fromUtf8(address);
    setup.m_discovery = Services::Discover(stop, address.toStdString());
    const CDiscovery &found = *setup.m_discovery;
    if (found.m_nResult != CDiscovery::Result::Found) {
        setup.m_strProblem = NotFoundText(found, shown);
        return setup;
    }
    // Any kind found other than Mastodon is set up as API v1, with the discovered base and version
    // and the consumer pair from the form.
    if (found.m_strKind != CAppConfig::KindMastodon)
        return WithTypedFields(setup, form, found.m_strApiBase, found.m_strApiVersion);

    // Registering again each time would leave the server one forgotten client more, and end
    // the account's authorization with the old one.
    if (current.GetError() == CAppConfig::Error::None && current.GetKind() == found.m_strKind
        && current.GetApiBase() == found.m_strApiBase) {
        // The copy brings the client id and secret along, and m_registration stays unset.
        // ChangeServer then sees the same kind, base and consumer key and, with no new sign-in,
        // leaves the stored account alone.
        setup.m_config = current;
        return setup;
    }
    setup.m_registration = Services::RegisterClient(stop, found.m_strApiBase);
    const CClientRegistration &registration = *setup.m_registration;
    if (registration.m_nResult != CClientRegistration::Result::Registered) {
        setup.m_strProblem = RegistrationText(registration, shown);
        return setup;
    }
    // The client id and secret take the places of the consumer key and secret, so a registration
    // that yields a new id counts as another server in ChangeServer.
    if (!setup.m_config.Assign(found.m_strApiBase, std::string(), registration.m_strClientId,
            registration.m_strClientSecret, CAppConfig::KindMastodon))
        setup.m_strProblem = setup.m_config.GetErrorText();
    return setup;
}

// Both ways report failure through m_strProblem instead of throwing it at the caller, so check
// IsReady before using m_config. The directory is carried over even into a setup that failed.
CServerSetup SetUpServer(
    const std::atomic<bool> &stop, const CServerForm &form, const CAppConfig &current)
{
    CServerSetup setup = form.m_bBluesky ? SignIn(stop, form, current)
                                         : SetUpOtherServer(stop, form, current);
    // Kept for a later sign-in, whatever the server now is.
    setup.m_config.SetPlcDirectory(current.GetPlcDirectory());
    return setup;
}

QString ServerKindName(const std::string &kind)
{
    if (kind == CAppConfig::KindBluesky)
        return LoadText(TextId::KindBlueskyName);
    if (kind == CAppConfig::KindMastodon)
        return LoadText(TextId::KindMastodonName);
    if (kind == CAppConfig::KindTwitter)
        return LoadText(TextId::KindApiV1Name);
    return QString();
}
