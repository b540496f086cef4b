// SPDX-License-Identifier: MIT
#include "account/Authorization.h"

#include "platform/Texts.h"
#include "platform/Utf8.h"
#include "service/HttpClient.h"
#include "service/twitter/AccountReader.h"
#include "service/twitter/Endpoints.h"
#include "service/twitter/OAuth.h"
#include "service/twitter/ParamMap.h"
#include "settings/Settings.h"
#include "settings/TokenStore.h"

#include <QDesktopServices>
#include <QLoggingCategory>
#include <QRegularExpression>

#include <utility>

namespace {

// Off unless enabled (QT_LOGGING_RULES="corvane.auth.debug=true"); parameter names only.
Q_LOGGING_CATEGORY(lcAuth, "corvane.auth", QtWarningMsg)

// A failure's reason, with the server's own words on a line of their own when it gave any.
QString FailureText(TextId reason, const QString &serverText)
{
    if (serverText.isEmpty())
        return LoadText(reason);
    return LoadText(reason) + QLatin1Char('\n') + LoadText(TextId::ServerAnswered).arg(serverText);
}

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
    // The browser never opens with an empty token: the server's reason is all there is to show.
    if ((*request)->m_strToken.empty()) {
        showMessage(FailureText(TextId::AuthorizationFailed, (*request)->m_strRefusal));
        return Result::Failed;
    }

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
    // A mistyped PIN or a lost connection must not sign out the account that worked.
    if (!*access) {
        showMessage(LoadText(TextId::AuthorizationNoAnswer));
        return Result::Failed;
    }
    if ((*access)->m_strToken.isEmpty()) {
        showMessage(FailureText(TextId::PinRefused, (*access)->m_strRefusal));
        return Result::Failed;
    }
    SetAccount(**access);
    // The configuration may have been read again above: the pair belongs to the server that
    // issued it.
    CTokenStore store(CSettings::GetInstance());
    store.SetServer(QString::fromStdString(config->GetApiBase()),
                    QString::fromStdString(config->GetConsumerKey()));
    // The account works for this run all the same; the user learns it will not be there at the
    // next start.
    if (store.Save() != CSettings::SaveResult::Saved)
        showMessage(LoadText(TextId::TokenNotStored));
    return Result::Authorized;
}

std::optional<CAuthorization::CRequestToken>
CAuthorization::RequestToken(const CAppConfig &config, const std::atomic<bool> &stop)
{
    // OAuth 1.0a requires the callback among the signed parameters; GNU social refuses a
    // request token without it.
    const std::vector<std::string> params { "oauth_callback=oob" };
    const QString url =
        MakeSignedUrl(config.GetConsumerKey(), config.GetConsumerSecret(),
                      Endpoints::RequestToken(config.GetApiBase()), params, nullptr, nullptr);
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
    if (request.m_strToken.empty()) {
        request.m_strRefusal = ServerText(body);
        return request;
    }
    request.m_strTokenSecret = GetParam(map, "oauth_token_secret");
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
    // An answer that holds a token is never quoted.
    if (GetParam(map, "oauth_token").empty())
        return CAccessToken { {}, {}, {}, ServerText(body) };
    if (GetParam(map, "oauth_token_secret").empty())
        return CAccessToken {};
    QString screenName = GetParamWide(map, "screen_name");
    if (screenName.isEmpty())
        screenName = FetchScreenName(config, GetParam(map, "oauth_token"),
                                     GetParam(map, "oauth_token_secret"), stop);
    return CAccessToken { GetParamWide(map, "oauth_token"), GetParamWide(map, "oauth_token_secret"),
                          screenName, {} };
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

QString CAuthorization::ServerText(std::string_view body)
{
    QString text = Utf8ToWide(body);
    // Plain text stands as it is; an error page or document is reduced to its words.
    if (text.trimmed().startsWith(QLatin1Char('<'))) {
        static const QRegularExpression hidden(
            QStringLiteral("<(script|style)\\b.*?</\\1\\s*>|<!--.*?-->"),
            QRegularExpression::CaseInsensitiveOption
                | QRegularExpression::DotMatchesEverythingOption);
        static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
        text.remove(hidden);
        text.replace(tag, QStringLiteral(" "));
        text.replace(QLatin1String("&lt;"), QLatin1String("<"))
            .replace(QLatin1String("&gt;"), QLatin1String(">"))
            .replace(QLatin1String("&quot;"), QLatin1String("\""))
            .replace(QLatin1String("&#39;"), QLatin1String("'"))
            .replace(QLatin1String("&apos;"), QLatin1String("'"))
            .replace(QLatin1String("&amp;"), QLatin1String("&"));
    }
    // One line in the message: control characters go the way simplified() takes white space.
    for (QChar &c : text) {
        if (c.category() == QChar::Other_Control)
            c = QLatin1Char(' ');
    }
    text = text.simplified();
    if (text.size() <= ServerTextMaxChars)
        return text;
    qsizetype kept = ServerTextMaxChars - 1;
    if (text.at(kept - 1).isHighSurrogate())
        --kept;
    return text.left(kept) + QChar(0x2026);
}
