// SPDX-License-Identifier: MIT
#include "account/ServerChange.h"

#include "account/Authorization.h"
#include "settings/AppConfig.h"
#include "settings/AppConfigStore.h"
#include "settings/Settings.h"
#include "settings/TokenStore.h"

ServerChange ChangeServer(CAppConfigStore &configs, const CAppConfig &config,
    const QString &confPath, const std::optional<CAccount> &signedIn)
{
    // Written first, so that a failure returns before configs or the stored account is touched.
    switch (config.Save(confPath)) {
    case CAppConfig::SaveResult::Saved:
        break;
    case CAppConfig::SaveResult::Unreadable:
        return ServerChange::Unreadable;
    case CAppConfig::SaveResult::NotWritten:
        return ServerChange::NotSaved;
    }
    // Taken before Set, or the comparison would be of the new configuration with itself.
    const std::shared_ptr<const CAppConfig> previous = configs.Get();
    // A new consumer secret alone does not count: with the same kind, base and key the stored
    // account stays.
    const bool otherServer = previous->GetKind() != config.GetKind()
        || previous->GetApiBase() != config.GetApiBase()
        || previous->GetConsumerKey() != config.GetConsumerKey();
    configs.Set(config);
    if (!otherServer && !signedIn)
        return ServerChange::Saved;
    // The previous server's keyring entry goes (or is marked forgotten) before the pair follows
    // the new server.
    CAuthorization::ClearAccount();
    CTokenStore(CSettings::GetInstance())
        .SetServer(QString::fromStdString(config.GetApiBase()),
                   QString::fromStdString(config.GetConsumerKey()));
    // Comes last: ClearAccount would wipe it if stored earlier.
    if (signedIn && !CAuthorization::StoreAccount(*signedIn))
        return ServerChange::AccountNotStored;
    // Also the answer when the newly signed-in account was stored in place of the old one.
    return ServerChange::AccountCleared;
}
