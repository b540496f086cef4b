// SPDX-License-Identifier: MIT
#pragma once

#include "service/Service.h"
#include "service/Services.h"
#include "settings/AppConfig.h"
#include "settings/AppConfigStore.h"

#include <QString>
#include <QUrl>

#include <atomic>
#include <functional>
#include <memory>
#include <string_view>

// The authorization of the account: the server's authorization page in the browser, the PIN or
// code from the user, the account the server then names stored in the settings and saved. Run is
// called on the user-interface thread; the user interface fills in how the PIN is asked for, how
// a message reaches the user and how the network steps run away from that thread.
class CAuthorization
{
public:
    enum class Result
    {
        // Ended quietly: nothing fetched, the PIN not given or a request cancelled; the account
        // is unchanged.
        Ended,
        // The new account is in the settings; if it could not be stored the user was told.
        Authorized,
        // The user was told why; the stored account is as it was.
        Failed,
        // The application configuration is unusable; the user was told, nothing was sent.
        NotConfigured,
    };

    // Shows the authorization URL and asks for the PIN; false when the user cancelled.
    using AskPinFunction = std::function<bool(const QString &authUrl, QString &pin)>;
    // Tells the user something and returns once the user has seen it.
    using ShowMessageFunction = std::function<void(const QString &text)>;
    // One network step of the flow. It may run on any thread, touches nothing but what it
    // holds, and ends soon once stop is set.
    using Step = std::function<void(const std::atomic<bool> &stop)>;
    // Runs a step and returns once it has ended; false when the user cancelled it, and then
    // nothing the step found is used.
    using RunStepFunction = std::function<bool(const Step &step)>;
    using UrlOpener = std::function<void(const QUrl &url)>;

    // Makes the service each network step asks, on the step's thread.
    using MakeService = Services::MakeFunction;

    explicit CAuthorization(CAppConfigStore &configs = CAppConfigStore::GetInstance(),
                            MakeService makeService = Services::Make);

    // The caller shows the account name and its buttons afterwards.
    Result Run(const AskPinFunction &askPin, const ShowMessageFunction &showMessage,
               const RunStepFunction &runStep);

    // How the authorization page is opened; the default is the desktop's browser. Returns the
    // previous opener; an empty function restores the default.
    static UrlOpener SetUrlOpener(UrlOpener opener);
    // Opens http and https URLs in the browser and nothing else.
    static void OpenInBrowser(const QUrl &url);
    // Forgets the stored token pair and screen name, and saves the settings.
    static void ClearAccount();
    // The server's own words from an answer, for a message: markup dropped, on one line, at
    // most ServerTextMaxChars characters.
    static QString ServerText(std::string_view body);
    static constexpr qsizetype ServerTextMaxChars = 200;

private:
    static void OpenAuthorizationPage(const QString &authUrl);
    static void SetAccount(const CAccount &account);

    CAppConfigStore &m_configs;
    const MakeService m_fnMakeService;
};
