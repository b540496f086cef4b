#pragma once

#include "twitter/AppConfig.h"
#include "twitter/AppConfigStore.h"

#include <QString>
#include <QUrl>

#include <functional>

// The PIN authorization of the account: request token, the authorization page in the browser,
// the PIN from the user, the access token stored in the settings and saved. Runs on the
// user-interface thread and blocks it during both requests. The user interface fills in how the
// PIN is asked for and how a message reaches the user.
class CAuthorization
{
public:
    enum class Result
    {
        // Ended quietly: nothing fetched, or the PIN was not given; the account is unchanged.
        Ended,
        // The new account is in the settings; if it could not be stored the user was told.
        Authorized,
        // The user was told and the stored account is cleared.
        Failed,
        // The application configuration is unusable; the user was told, nothing was sent.
        NotConfigured,
    };

    // Shows the authorization URL and asks for the PIN; false when the user cancelled.
    using AskPinFunction = std::function<bool(const QString &authUrl, QString &pin)>;
    // Tells the user something and returns once the user has seen it.
    using ShowMessageFunction = std::function<void(const QString &text)>;
    using UrlOpener = std::function<void(const QUrl &url)>;

    explicit CAuthorization(CAppConfigStore &configs = CAppConfigStore::GetInstance());

    // The caller shows the account name and its buttons afterwards.
    Result Run(const AskPinFunction &askPin, const ShowMessageFunction &showMessage);

    // How the authorization page is opened; the default is the desktop's browser. Returns the
    // previous opener; an empty function restores the default.
    static UrlOpener SetUrlOpener(UrlOpener opener);
    // Opens http and https URLs in the browser and nothing else.
    static void OpenInBrowser(const QUrl &url);

private:
    static bool RequestToken(const CAppConfig &config, std::string &token,
                             std::string &tokenSecret, std::string &authUrl);
    static bool FetchAccessToken(const CAppConfig &config, const std::string &token,
                                 const std::string &tokenSecret, const QString &pin);
    static void ClearAccount();

    CAppConfigStore &m_configs;
};
