/*
 * Builds the API base and consumer credentials from two sources: Load reads the file first, then
 * lets the environment replace its values, then checks the result. TakeEnvironment moves the
 * variables into a map held for the whole process, and FromEnvironment looks in the live
 * environment before that map, so Load works the same before and after the move. The first problem
 * met ends Load through Fail, which records the error that GetErrorText later turns into a
 * message.
 */
#include "twitter/AppConfig.h"

#include "platform/Helpers.h"
#include "platform/Texts.h"

#include <QFile>
#include <QUrl>

#include <map>
#include <optional>

namespace {

// These names serve both as environment variables and as keys of the map of taken values, so
// TakeEnvironment and Load must share them.
const char *const ApiBaseVariable = "CORVANE_API_BASE";
const char *const ConsumerKeyVariable = "CORVANE_CONSUMER_KEY";
const char *const ConsumerSecretVariable = "CORVANE_CONSUMER_SECRET";

// What TakeEnvironment moved out of the environment, by variable name.
std::map<std::string, std::string> &TakenEnvironment()
{
    static std::map<std::string, std::string> taken;
    return taken;
}

std::optional<std::string> FromEnvironment(const char *name)
{
    // A variable set to nothing counts as unset, so a value taken earlier, or the one from the
    // file, still applies.
    if (!qEnvironmentVariableIsEmpty(name))
        return qgetenv(name).trimmed().toStdString();
    const auto &taken = TakenEnvironment();
    if (const auto found = taken.find(name); found != taken.end())
        return found->second;
    return std::nullopt;
}

// Accepts http or https with a host and an optional port, nothing else; gives the base without
// a trailing '/'.
std::optional<std::string> NormalizeApiBase(const std::string &text)
{
    const QUrl url(QString::fromStdString(text), QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return std::nullopt;
    // User info, a query or a fragment is refused, as request paths are appended directly to the
    // base. Even a bare "?" at the end counts as a query.
    if (url.host().isEmpty() || !url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment())
        return std::nullopt;
    if (!url.path().isEmpty() && url.path() != QLatin1String("/"))
        return std::nullopt;
    const QUrl base = url.adjusted(QUrl::RemovePath);
    return base.toString(QUrl::FullyEncoded).toStdString();
}

} // namespace

QString CAppConfig::DefaultPath()
{
    // The name is joined without a separator, so GetExeDir has to end in one.
    return GetExeDir() + QStringLiteral("corvane.conf");
}

void CAppConfig::TakeEnvironment()
{
    for (const char *name : { ApiBaseVariable, ConsumerKeyVariable, ConsumerSecretVariable }) {
        if (std::optional<std::string> value = FromEnvironment(name))
            TakenEnvironment()[name] = std::move(*value);
        // Runs for an empty variable too, and only after the value has been copied. On a second
        // call FromEnvironment finds the value in the map and stores it again unchanged.
        qunsetenv(name);
    }
}

bool CAppConfig::Fail(Error error)
{
    m_nError = error;
    return false;
}

// Starts from a fresh object, so nothing of an earlier load survives. After a failure the getters
// may hold values that were read but not checked; only a true result makes them usable.
bool CAppConfig::Load(const QString &confPath)
{
    *this = CAppConfig();
    m_strPath = confPath;

    QFile file(confPath);
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly))
            return Fail(Error::Unreadable);
        QByteArray content = file.readAll();
        // Editors on other systems may start the file with a byte order mark.
        if (content.startsWith("\xEF\xBB\xBF"))
            content.remove(0, 3);
        const QList<QByteArray> lines = content.split('\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            // Trimming also drops the '\r' of files with CRLF line ends.
            const QByteArray line = lines[i].trimmed();
            if (line.isEmpty() || line.startsWith('#'))
                continue;
            const qsizetype equals = line.indexOf('=');
            // Catches both a line without '=' (-1) and one with no name before it (0). The line
            // number counts from 1 and includes blank and comment lines.
            if (equals <= 0) {
                m_nBadLine = static_cast<int>(i + 1);
                return Fail(Error::BadLine);
            }
            const QByteArray name = line.left(equals).trimmed();
            // Only the first '=' separates, so "consumer_key=a=b" gives "a=b". Unknown names are
            // ignored, and the last of repeated names wins.
            const std::string value = line.mid(equals + 1).trimmed().toStdString();
            if (name == "api_base")
                m_strApiBase = value;
            else if (name == "consumer_key")
                m_strConsumerKey = value;
            else if (name == "consumer_secret")
                m_strConsumerSecret = value;
        }
    }

    if (auto value = FromEnvironment(ApiBaseVariable))
        m_strApiBase = *value;
    if (auto value = FromEnvironment(ConsumerKeyVariable))
        m_strConsumerKey = *value;
    if (auto value = FromEnvironment(ConsumerSecretVariable))
        m_strConsumerSecret = *value;

    // Checked only after both sources are merged, so a value missing from the file is no error
    // when the environment has it.
    if (m_strApiBase.empty())
        return Fail(Error::MissingApiBase);
    const std::optional<std::string> apiBase = NormalizeApiBase(m_strApiBase);
    if (!apiBase)
        return Fail(Error::BadApiBase);
    m_strApiBase = *apiBase;
    if (m_strConsumerKey.empty())
        return Fail(Error::MissingConsumerKey);
    if (m_strConsumerSecret.empty())
        return Fail(Error::MissingConsumerSecret);
    m_nError = Error::None;
    return true;
}

QString CAppConfig::GetErrorText() const
{
    switch (m_nError) {
    case Error::None:
        return QString();
    case Error::Unreadable:
        return LoadText(TextId::ConfigUnreadable).arg(m_strPath);
    case Error::BadLine:
        return LoadText(TextId::ConfigBadLine)
            .arg(m_strPath)
            .arg(m_nBadLine);
    case Error::MissingApiBase:
        return LoadText(TextId::ConfigMissingApiBase)
            .arg(m_strPath);
    case Error::BadApiBase:
        return LoadText(TextId::ConfigBadApiBase);
    case Error::MissingConsumerKey:
        return LoadText(TextId::ConfigMissingConsumerKey)
            .arg(m_strPath);
    case Error::MissingConsumerSecret:
        return LoadText(TextId::ConfigMissingConsumerSecret)
            .arg(m_strPath);
    }
    return QString();
}
