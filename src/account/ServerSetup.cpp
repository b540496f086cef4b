// SPDX-License-Identifier: MIT
#include "account/ServerSetup.h"

#include "platform/Texts.h"
#include "service/Services.h"

namespace {

// The form's API v1 fields, for a server found at apiBase or, with no address, as typed.
CServerSetup WithTypedFields(CServerSetup setup, const CServerForm &form,
    const std::string &apiBase, const std::string &apiVersion)
{
    if (setup.m_config.Assign(apiBase, apiVersion, form.m_strConsumerKey, form.m_strConsumerSecret,
            CAppConfig::KindTwitter))
        return setup;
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
    if (registration.m_nResult == CClientRegistration::Result::Refused)
        return LoadText(TextId::RegistrationRefused)
            .arg(address)
            .arg(registration.m_nStatus)
            .arg(registration.m_strReason);
    return LoadText(TextId::RegistrationFailed).arg(address);
}

} // namespace

CServerSetup SetUpServer(
    const std::atomic<bool> &stop, const CServerForm &form, const CAppConfig &current)
{
    CServerSetup setup;
    const QByteArray address = QByteArray::fromStdString(form.m_strAddress).trimmed();
    if (address.isEmpty())
        return WithTypedFields(setup, form, form.m_strApiBase, form.m_strApiVersion);

    const QString shown = QString::fromUtf8(address);
    setup.m_discovery = Services::Discover(stop, address.toStdString());
    const CDiscovery &found = *setup.m_discovery;
    if (found.m_nResult != CDiscovery::Result::Found) {
        setup.m_strProblem = NotFoundText(found, shown);
        return setup;
    }
    if (found.m_strKind != CAppConfig::KindMastodon)
        return WithTypedFields(setup, form, found.m_strApiBase, found.m_strApiVersion);

    // Registering again each time would leave the server one forgotten client more, and end
    // the account's authorization with the old one.
    if (current.GetError() == CAppConfig::Error::None && current.GetKind() == found.m_strKind
        && current.GetApiBase() == found.m_strApiBase) {
        setup.m_config = current;
        return setup;
    }
    setup.m_registration = Services::RegisterClient(stop, found.m_strApiBase);
    const CClientRegistration &registration = *setup.m_registration;
    if (registration.m_nResult != CClientRegistration::Result::Registered) {
        setup.m_strProblem = RegistrationText(registration, shown);
        return setup;
    }
    if (!setup.m_config.Assign(found.m_strApiBase, std::string(), registration.m_strClientId,
            registration.m_strClientSecret, CAppConfig::KindMastodon))
        setup.m_strProblem = setup.m_config.GetErrorText();
    return setup;
}

QString ServerKindName(const std::string &kind)
{
    if (kind == CAppConfig::KindMastodon)
        return LoadText(TextId::KindMastodonName);
    if (kind == CAppConfig::KindTwitter)
        return LoadText(TextId::KindApiV1Name);
    return QString();
}
