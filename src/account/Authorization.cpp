#include "account/Authorization.h"

#include "account/OAuth.h"
#include "account/ParamMap.h"
#include "platform/MessageBox.h"
#include "settings/Settings.h"
#include "twitter/Endpoints.h"
#include "twitter/HttpClient.h"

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

CAuthorization::CAuthorization()
{
    m_bConfigured = m_config.Load();
}

CAuthorization::CAuthorization(const CAppConfig &config)
    : m_config(config), m_bConfigured(config.GetError() == CAppConfig::Error::None)
{
}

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

CAuthorization::Result CAuthorization::Run(QWidget *parent, const AskPinFunction &askPin)
{
    // Without the consumer credentials every request would only be refused: say what is missing.
    if (!m_bConfigured) {
        ShowMessageBox(parent, m_config.GetErrorText());
        return Result::NotConfigured;
    }

    std::string token;
    std::string tokenSecret;
    std::string authUrl;
    if (!RequestToken(token, tokenSecret, authUrl))
        return Result::Ended;

    const QUrl url(QString::fromStdString(authUrl));
    if (Opener())
        Opener()(url);
    else
        OpenInBrowser(url);

    QString pin;
    if (!askPin(QString::fromStdString(authUrl), pin))
        return Result::Ended;

    if (FetchAccessToken(token, tokenSecret, pin))
        return Result::Authorized;

    ShowMessageBox(parent, QStringLiteral("認証に失敗しました。"));
    ClearAccount();
    return Result::Failed;
}

bool CAuthorization::RequestToken(std::string &token, std::string &tokenSecret,
                                  std::string &authUrl) const
{
    const QString url =
        MakeSignedUrl(m_config.GetConsumerKey(), m_config.GetConsumerSecret(),
                      Endpoints::RequestToken(m_config.GetApiBase()), nullptr, nullptr);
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
    authUrl = Endpoints::Authorize(m_config.GetApiBase(), token);
    return true;
}

bool CAuthorization::FetchAccessToken(const std::string &token, const std::string &tokenSecret,
                                      const QString &pin) const
{
    const std::vector<std::string> params { "oauth_verifier=" + pin.toStdString() };
    const QString url = MakeSignedUrl(m_config.GetConsumerKey(), m_config.GetConsumerSecret(),
                                      Endpoints::AccessToken(m_config.GetApiBase()), params,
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
    settings.Serialize(true);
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
