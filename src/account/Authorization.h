#pragma once

#include "app/AppConfig.h"

#include <QString>
#include <QUrl>

#include <functional>

class QWidget;

// The PIN authorization of the account: request token, the authorization page in the browser,
// the PIN from the user, the access token stored in the settings and saved. Runs on the
// user-interface thread and blocks it during both requests.
class CAuthorization
{
public:
    enum class Result
    {
        // Ended quietly: nothing fetched, or the PIN was not given; the account is unchanged.
        Ended,
        Authorized,
        // The user was told and the stored account is cleared.
        Failed,
        // The application configuration is unusable; the user was told, nothing was sent.
        NotConfigured,
    };

    // Shows the authorization URL and asks for the PIN; false when the user cancelled.
    using AskPinFunction = std::function<bool(const QString &authUrl, QString &pin)>;
    using UrlOpener = std::function<void(const QUrl &url)>;

    // Reads the application configuration (corvane.conf next to the executable, environment).
    CAuthorization();
    explicit CAuthorization(const CAppConfig &config);

    // parent owns the messages. The caller shows the account name and its buttons afterwards.
    Result Run(QWidget *parent, const AskPinFunction &askPin);

    // How the authorization page is opened; the default is the desktop's browser. Returns the
    // previous opener; an empty function restores the default.
    static UrlOpener SetUrlOpener(UrlOpener opener);
    // Opens http and https URLs in the browser and nothing else.
    static void OpenInBrowser(const QUrl &url);

private:
    bool RequestToken(std::string &token, std::string &tokenSecret, std::string &authUrl) const;
    bool FetchAccessToken(const std::string &token, const std::string &tokenSecret,
                          const QString &pin) const;
    static void ClearAccount();

    CAppConfig m_config;
    bool m_bConfigured = false;
};
