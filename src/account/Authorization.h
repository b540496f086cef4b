// SPDX-License-Identifier: MIT
#pragma once

#include "account/LoopbackRedirect.h"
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
// code from the user or from the browser by a redirect, the account the server then names stored
// in the settings and saved; and the account forgotten on the server and here. Called on the
// user-interface thread, whose event loop the redirect needs; the user interface fills in how the
// PIN is asked for, how a message reaches the user and how the network steps run away from that
// thread.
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

    // What the user is asked for the PIN or code with.
    struct CPinQuestion
    {
        // The page opened in the browser.
        QString m_strUrl;
        // When the code comes back by itself: the page that shows a code to type instead, for a
        // browser on another machine, and the redirect the code comes back to. The question
        // ends once the redirect has answered; the redirect is closed when the user chooses to
        // type. Empty and null when the page shows a PIN to type.
        QString m_strTypedCodeUrl;
        CLoopbackRedirect *m_pRedirect = nullptr;
    };
    // Shows the question and waits for the PIN or for the redirect; false when the user
    // cancelled. pin is what the user typed, empty when the redirect answered.
    using AskPinFunction = std::function<bool(const CPinQuestion &question, QString &pin)>;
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

    // Ends account's authorization on the server of config, where the user may cancel it; false
    // when that could not be seen to happen, and then the user was told the server may still
    // hold it.
    bool Revoke(const CAppConfig &config, const CAccount &account,
                const ShowMessageFunction &showMessage, const RunStepFunction &runStep) const;
    // Ends the stored account's authorization on the server in use, then forgets it here
    // whatever the server answered.
    void Forget(const ShowMessageFunction &showMessage, const RunStepFunction &runStep);

    // How the authorization page is opened; the default is the desktop's browser. Returns the
    // previous opener; an empty function restores the default.
    static UrlOpener SetUrlOpener(UrlOpener opener);
    // Opens http and https URLs in the browser and nothing else.
    static void OpenInBrowser(const QUrl &url);
    // Opens an authorization page the way SetUrlOpener chose.
    static void OpenAuthorizationPage(const QString &authUrl);
    // Forgets the stored token pair and screen name, and saves the settings.
    static void ClearAccount();
    // Stores account as the one signed in with the server the settings' pair belongs to, and
    // saves the settings; false when it could not be stored for the next start.
    static bool StoreAccount(const CAccount &account);
    // Stores the pair a server renewed from was to now, while the stored account is still was
    // (the user may have signed out or in since); false when it is not, or was not saved. Any
    // thread may be polling meanwhile.
    static bool StoreRenewedAccount(const CAccount &was, const CAccount &now);
    // The server's own words from an answer, for a message: markup dropped, on one line, at
    // most ServerTextMaxChars characters.
    static QString ServerText(std::string_view body);
    static constexpr qsizetype ServerTextMaxChars = 200;

private:

    CAppConfigStore &m_configs;
    const MakeService m_fnMakeService;
};
