#include "account/Authorization.h"

#include "platform/Texts.h"
#include "settings/Settings.h"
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
                                           const ShowMessageFunction &showMessage)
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

    std::string token;
    std::string tokenSecret;
    std::string authUrl;
    if (!RequestToken(*config, token, tokenSecret, authUrl))
        return Result::Ended;

    const QUrl url(QString::fromStdString(authUrl));
    if (Opener())
        Opener()(url);
    else
        OpenInBrowser(url);

    QString pin;
    if (!askPin(QString::fromStdString(authUrl), pin))
        return Result::Ended;

    if (FetchAccessToken(*config, token, tokenSecret, pin)) {
        // The account works for this run all the same; the user learns it will not be there at
        // the next start.
        if (CSettings::GetInstance().Serialize(true) != CSettings::SaveResult::Saved)
            showMessage(LoadText(TextId::TokenNotStored));
        return Result::Authorized;
    }

    showMessage(LoadText(TextId::AuthorizationFailed));
    ClearAccount();
    return Result::Failed;
}

bool CAuthorization::RequestToken(const CAppConfig &config, std::string &token,
                                  std::string &tokenSecret, std::string &authUrl)
{
    const QString url =
        MakeSignedUrl(config.GetConsumerKey(), config.GetConsumerSecret(),
                      Endpoints::RequestToken(config.GetApiBase()), nullptr, nullptr);
    std::string body;
    if (!FetchUrl(url, body))
        return false;

    CParamMap map;
    ParseQueryString(map, body);
    // Names only: a value here is a secret.
    for (const auto &param : map)
        qCDebug(lcAuth).noquote() << QString::fromStdString(param.first);

    token = GetParam(map, "oauth_token");
    tokenSecret = GetParam(map, "oauth_token_secret");
    // A missing token is not caught here: the access token request then fails.
    authUrl = Endpoints::Authorize(config.GetApiBase(), token);
    return true;
}

bool CAuthorization::FetchAccessToken(const CAppConfig &config, const std::string &token,
                                      const std::string &tokenSecret, const QString &pin)
{
    const std::vector<std::string> params { "oauth_verifier=" + pin.toStdString() };
    const QString url = MakeSignedUrl(config.GetConsumerKey(), config.GetConsumerSecret(),
                                      Endpoints::AccessToken(config.GetApiBase()), params,
                                      token.c_str(), tokenSecret.c_str());
    std::string body;
    if (!FetchUrl(url, body))
        return false;

    CParamMap map;
    ParseQueryString(map, body);
    if (GetParam(map, "oauth_token").empty() || GetParam(map, "oauth_token_secret").empty())
        return false;

    CSettings &settings = CSettings::GetInstance();
    settings.SetOAuthToken(GetParamWide(map, "oauth_token"));
    settings.SetOAuthTokenSecret(GetParamWide(map, "oauth_token_secret"));
    settings.SetScreenName(GetParamWide(map, "screen_name"));
    return true;
}

void CAuthorization::ClearAccount()
{
    CSettings &settings = CSettings::GetInstance();
    settings.SetOAuthToken(QString());
    settings.SetOAuthTokenSecret(QString());
    settings.SetScreenName(QString());
    settings.Serialize(true);
}
