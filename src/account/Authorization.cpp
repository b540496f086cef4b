// SPDX-License-Identifier: MIT
#include "account/Authorization.h"

#include "platform/Texts.h"
#include "platform/Utf8.h"
#include "settings/Settings.h"
#include "settings/TokenStore.h"

#include <QDesktopServices>
#include <QRegularExpression>

#include <mutex>
#include <optional>

#include <utility>

namespace {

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

CAuthorization::CAuthorization(CAppConfigStore &configs, MakeService makeService)
    : m_configs(configs), m_fnMakeService(std::move(makeService))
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

    // Listens only for this authorization; closed at the latest when the question has ended.
    CLoopbackRedirect redirect;
    const QString redirectUri = redirect.Listen() ? redirect.RedirectUri() : QString();

    // Each step owns what it reads and writes, its service too: a step the user cancelled may
    // still be ending after this call has returned.
    const auto start = std::make_shared<std::optional<CAuthorizationStart>>();
    const bool startRan = runStep([config, makeService = m_fnMakeService, start,
                                   redirectUri](const std::atomic<bool> &stop) {
        *start = makeService(*config, CAccount())->BeginAuthorization(stop, redirectUri);
    });
    if (!startRan || !*start)
        return Result::Ended;
    if ((*start)->m_strUrl.isEmpty()) {
        showMessage(FailureText(TextId::AuthorizationFailed, ServerText((*start)->m_strRefusal)));
        return Result::Failed;
    }

    CPinQuestion question { (*start)->m_strUrl, (*start)->m_strTypedCodeUrl, nullptr };
    if (question.m_strTypedCodeUrl.isEmpty()) {
        redirect.Close();
    } else {
        redirect.Expect((*start)->m_strRedirectState);
        question.m_pRedirect = &redirect;
    }
    OpenAuthorizationPage(question.m_strUrl);

    QString pin;
    const bool asked = askPin(question, pin);
    redirect.Close();
    if (!asked)
        return Result::Ended;
    CodeArrival arrival = CodeArrival::Typed;
    if (redirect.HasAnswer()) {
        // The user said no in the browser, or the server would not ask.
        if (!redirect.Error().isEmpty()) {
            showMessage(FailureText(TextId::AuthorizationFailed,
                                    ServerText(redirect.Error().toStdString())));
            return Result::Failed;
        }
        pin = redirect.Code();
        arrival = CodeArrival::Redirected;
    }

    const auto end = std::make_shared<std::optional<CAuthorizationEnd>>();
    const bool endRan = runStep([config, makeService = m_fnMakeService, start = **start, pin,
                                 arrival, end](const std::atomic<bool> &stop) {
        *end = makeService(*config, CAccount())->FinishAuthorization(stop, start, pin, arrival);
    });
    if (!endRan)
        return Result::Ended;
    // A mistyped PIN or a lost connection must not sign out the account that worked.
    if (!*end) {
        showMessage(LoadText(TextId::AuthorizationNoAnswer));
        return Result::Failed;
    }
    if ((*end)->m_account.m_strToken.isEmpty()) {
        showMessage(FailureText(TextId::PinRefused, ServerText((*end)->m_strRefusal)));
        return Result::Failed;
    }
    // The account replaced is ended on the server too, not left authorized there unseen.
    const CAccount replaced = Services::StoredAccount(CSettings::GetInstance());
    if (!replaced.m_strToken.isEmpty() && replaced.m_strToken != (*end)->m_account.m_strToken)
        Revoke(*config, replaced, showMessage, runStep);
    // The configuration may have been read again above: the pair belongs to the server that
    // issued it.
    CTokenStore(CSettings::GetInstance())
        .SetServer(QString::fromStdString(config->GetApiBase()),
                   QString::fromStdString(config->GetConsumerKey()));
    // The account works for this run all the same; the user learns it will not be there at the
    // next start.
    if (!StoreAccount((*end)->m_account))
        showMessage(LoadText(TextId::TokenNotStored));
    return Result::Authorized;
}

bool CAuthorization::Revoke(const CAppConfig &config, const CAccount &account,
                            const ShowMessageFunction &showMessage,
                            const RunStepFunction &runStep) const
{
    const auto revoked = std::make_shared<bool>(false);
    const bool ran = runStep([config, account, makeService = m_fnMakeService,
                              revoked](const std::atomic<bool> &stop) {
        *revoked = makeService(config, account)->ForgetAccount(stop);
    });
    if (ran && *revoked)
        return true;
    showMessage(LoadText(TextId::RevocationFailed));
    return false;
}

void CAuthorization::Forget(const ShowMessageFunction &showMessage, const RunStepFunction &runStep)
{
    const CAccount account = Services::StoredAccount(CSettings::GetInstance());
    if (!account.m_strToken.isEmpty())
        Revoke(*m_configs.Get(), account, showMessage, runStep);
    ClearAccount();
}

void CAuthorization::OpenAuthorizationPage(const QString &authUrl)
{
    const QUrl url(authUrl);
    if (Opener())
        Opener()(url);
    else
        OpenInBrowser(url);
}

bool CAuthorization::StoreAccount(const CAccount &account)
{
    CSettings &settings = CSettings::GetInstance();
    {
        // The poller reads the name and pair together.
        std::lock_guard guard(settings);
        settings.SetOAuthToken(account.m_strToken);
        settings.SetOAuthTokenSecret(account.m_strTokenSecret);
        settings.SetScreenName(account.m_strName);
    }
    return CTokenStore(settings).Save() == CSettings::SaveResult::Saved;
}

bool CAuthorization::StoreRenewedAccount(const CAccount &was, const CAccount &now)
{
    {
        CSettings &settings = CSettings::GetInstance();
        std::lock_guard guard(settings);
        if (settings.GetOAuthTokenSecret() != was.m_strTokenSecret
            || settings.GetOAuthToken().isEmpty())
            return false;
    }
    return StoreAccount(now);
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
