// SPDX-License-Identifier: MIT
#include "account/Authorization.h"

#include "platform/Texts.h"
#include "settings/Settings.h"
#include "twitter/AccountReader.h"
#include "settings/TokenStore.h"
#include "twitter/Endpoints.h"
#include "twitter/HttpClient.h"
#include "twitter/OAuth.h"
#include "twitter/ParamMap.h"

#include <QDesktopServices>
#include <QLoggingCategory>

#include <utility>

namespace {

// Off unless enabled (QT_LOGGING_RULES="corvane.auth.debug=true"); parameter names only.
Q_LOGGING_CATEGORY(lcAuth, "corvane.auth", QtWarningMsg)

CAuthorization::UrlOpener &Opener()
{
    static CAuthorization::UrlOpener opener;
    return opener;
}

} // namespace

CAuthorization::CAuthorization(CAppConfigStore &configs) : m_configs(configs) { }

CAuthorization::UrlOpener CAuthorization::SetUrlOpener(UrlOpener opener)
{
    return std::exchange(Opener(), std::move(opener));
}

void CAuthorization::OpenInBrowser(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return;
    QDesktopServices::openUrl(url);
}

CAuthorization::Result CAuthorization::Run(const AskPinFunction &askPin,
                                           const ShowMessageFunction &showMessage,
                                           const RunStepFunction &runStep)
{
    // The user may have fixed the file the last message named; every user of the store then
    // sees the fixed configuration.
    if (m_configs.Get()->GetError() != CAppConfig::Error::None)
        m_configs.Reload();
    const std::shared_ptr<const CAppConfig> config = m_configs.Get();
    // Without the consumer credentials every request would only be refused: say what is missing.
    if (config->GetError() != CAppConfig::Error::None) {
        showMessage(config->GetErrorText());
        return Result::NotConfigured;
    }

    // Each step owns what it reads and writes: a step the user cancelled may still be ending
    // after this call has returned.
    const auto request = std::make_shared<std::optional<CRequestToken>>();
    const bool requestRan = runStep([config, request](const std::atomic<bool> &stop) {
        *request = RequestToken(*config, stop);
    });
    if (!requestRan || !*request)
        return Result::Ended;

    const QString authUrl = QString::fromStdString((*request)->m_strAuthUrl);
    OpenAuthorizationPage(authUrl);

    QString pin;
    if (!askPin(authUrl, pin))
        return Result::Ended;

    const auto access = std::make_shared<std::optional<CAccessToken>>();
    const bool accessRan = runStep(
        [config, requestToken = **request, pin, access](const std::atomic<bool> &stop) {
            *access = FetchAccessToken(*config, requestToken, pin, stop);
        });
    if (!accessRan)
        return Result::Ended;
    if (!*access) {
        showMessage(LoadText(TextId::AuthorizationFailed));
        ClearAccount();
        return Result::Failed;
    }
    SetAccount(**access);
    // The account works for this run all the same; the user learns it will not be there at the
    // next start.
    if (CTokenStore(CSettings::GetInstance()).Save() != CSettings::SaveResult::Saved)
        showMessage(LoadText(TextId::TokenNotStored));
    return Result::Authorized;
}

std::optional<CAuthorization::CRequestToken>
CAuthorization::RequestToken(const CAppConfig &config, const std::atomic<bool> &stop)
{
    const QString url =
        MakeSignedUrl(config.GetConsumerKey(), config.GetConsumerSecret(),
                      Endpoints::RequestToken(config.GetApiBase()), nullptr, nullptr);
    std::string body;
    if (!FetchUrl(url, body, &stop))
        return std::nullopt;

    CParamMap map;
    ParseQueryString(map, body);
    // Names only: a value here is a secret.
    for (const auto &param : map)
        qCDebug(lcAuth).noquote() << QString::fromStdString(param.first);

    CRequestToken request;
    request.m_strToken = GetParam(map, "oauth_token");
    request.m_strTokenSecret = GetParam(map, "oauth_token_secret");
    // A missing token is not caught here: the access token request then fails.
    request.m_strAuthUrl = Endpoints::Authorize(config.GetApiBase(), request.m_strToken);
    return request;
}

void CAuthorization::OpenAuthorizationPage(const QString &authUrl)
{
    const QUrl url(authUrl);
    if (Opener())
        Opener()(url);
    else
        OpenInBrowser(url);
}

std::optional<CAuthorization::CAccessToken>
CAuthorization::FetchAccessToken(const CAppConfig &config, const CRequestToken &request,
                                 const QString &pin, const std::atomic<bool> &stop)
{
    const std::vector<std::string> params { "oauth_verifier=" + pin.toStdString() };
    const QString url = MakeSignedUrl(config.GetConsumerKey(), config.GetConsumerSecret(),
                                      Endpoints::AccessToken(config.GetApiBase()), params,
                                      request.m_strToken.c_str(),
                                      request.m_strTokenSecret.c_str());
    std::string body;
    if (!FetchUrl(url, body, &stop))
        return std::nullopt;

    CParamMap map;
    ParseQueryString(map, body);
    if (GetParam(map, "oauth_token").empty() || GetParam(map, "oauth_token_secret").empty())
        return std::nullopt;
    QString screenName = GetParamWide(map, "screen_name");
    if (screenName.isEmpty())
        screenName = FetchScreenName(config, GetParam(map, "oauth_token"),
                                     GetParam(map, "oauth_token_secret"), stop);
    return CAccessToken { GetParamWide(map, "oauth_token"), GetParamWide(map, "oauth_token_secret"),
                          screenName };
}

void CAuthorization::SetAccount(const CAccessToken &access)
{
    CSettings &settings = CSettings::GetInstance();
    settings.SetOAuthToken(access.m_strToken);
    settings.SetOAuthTokenSecret(access.m_strTokenSecret);
    settings.SetScreenName(access.m_strScreenName);
}

QString CAuthorization::FetchScreenName(const CAppConfig &config, const std::string &token,
                                        const std::string &tokenSecret,
                                        const std::atomic<bool> &stop)
{
    const QString url = MakeSignedUrl(config.GetConsumerKey(), config.GetConsumerSecret(),
                                      Endpoints::VerifyCredentials(config.GetRestBase()),
                                      token.c_str(), tokenSecret.c_str());
    std::string body;
    if (!FetchUrl(url, body, &stop))
        return QString();
    return ReadAccountScreenName(Utf8ToWide(body));
}

void CAuthorization::ClearAccount()
{
    CSettings &settings = CSettings::GetInstance();
    settings.SetOAuthToken(QString());
    settings.SetOAuthTokenSecret(QString());
    settings.SetScreenName(QString());
    CTokenStore(settings).Save();
}
