// SPDX-License-Identifier: MIT
#include "settings/AppConfig.h"

#include "platform/Helpers.h"
#include "platform/Sealer.h"
#include "platform/Texts.h"
#include "platform/UserFolders.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace {

// Gathers the server settings from a "name=value" file, lays the environment over them, opens a
// sealed consumer secret and checks the whole. Load and Assign both start from a fresh object and
// end in Validate, which also rewrites the API base to its normal form; a failure is kept in
// m_nError for GetErrorText to put into words. TakeEnvironment moves three variables into a map
// shared by the process, where FromEnvironment still finds them, so Load gives the same values
// before and after it. Save merges the settings back into the file's existing lines.
const char *const ApiBaseVariable = "CORVANE_API_BASE";
const char *const ConsumerKeyVariable = "CORVANE_CONSUMER_KEY";
const char *const ConsumerSecretVariable = "CORVANE_CONSUMER_SECRET";
const char *const PlcDirectoryVariable = "CORVANE_PLC_DIRECTORY";

// What TakeEnvironment moved out of the environment, by variable name.
std::map<std::string, std::string> &TakenEnvironment()
{
    static std::map<std::string, std::string> taken;
    return taken;
}

// A variable that is still set wins over a value taken earlier. An empty one counts as absent, but
// one holding only blanks gives an empty string, which in Load still replaces the file's value.
std::optional<std::string> FromEnvironment(const char *name)
{
    if (!qEnvironmentVariableIsEmpty(name))
        return qgetenv(name).trimmed().toStdString();
    const auto &taken = TakenEnvironment();
    if (const auto found = taken.find(name); found != taken.end())
        return found->second;
    return std::nullopt;
}

// One path segment of unreserved characters, or nothing.
bool IsValidApiVersion(const std::string &version)
{
    // Both would pass the character test below, yet in a path they mean a folder, not a name.
    if (version == "." || version == "..")
        return false;
    // An empty version passes, since all_of is true for an empty range: it stands for no version
    // segment. A '/' fails, so "1/x" is refused.
    return std::all_of(version.begin(), version.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
            || c == '-' || c == '.' || c == '_' || c == '~';
    });
}

// Name and value of a "name=value" line; nothing for a blank line or a comment, an empty name for
// a line that is neither.
std::optional<std::pair<QByteArray, QByteArray>> SplitLine(const QByteArray &rawLine)
{
    const QByteArray line = rawLine.trimmed();
    if (line.isEmpty() || line.startsWith('#'))
        return std::nullopt;
    const qsizetype equals = line.indexOf('=');
    // Covers a line without '=' (-1) and one that starts with it (0). Only the first '=' splits:
    // "consumer_key = a=b" gives "consumer_key" and "a=b".
    if (equals <= 0)
        return std::make_pair(QByteArray(), QByteArray());
    return std::make_pair(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
}

QList<QByteArray> ReadLines(QFile &file)
{
    QByteArray content = file.readAll();
    // Editors on other systems may start the file with a byte order mark.
    if (content.startsWith("\xEF\xBB\xBF"))
        content.remove(0, 3);
    // No line is dropped, so index plus one is the line number Load reports. Text ending in a line
    // feed gives an empty last item, which Save takes off again. A carriage return stays on its
    // line until SplitLine trims it.
    return content.split('\n');
}

bool IsKnownKind(const std::string &kind)
{
    return kind == CAppConfig::KindTwitter || kind == CAppConfig::KindMastodon
        || kind == CAppConfig::KindBluesky;
}

} // namespace

// Accepts http or https with a host, an optional port and an optional path, nothing else; gives
// the base without a trailing '/'. A text without a scheme is a host name typed as people write
// it, and every server of today answers on https.
std::optional<std::string> CAppConfig::NormalizeAddress(const std::string &address)
{
    QString text = QString::fromStdString(address);
    // The "://" is part of the test because a host with a port looks like a scheme:
    // "example.org:8080" has to get the https prefix.
    static const QRegularExpression withScheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*://"));
    if (!text.contains(withScheme))
        text.prepend(QLatin1String("https://"));
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return std::nullopt;
    // A bare '?' or '#' at the end is refused too, as either would swallow the endpoint appended
    // later.
    if (url.host().isEmpty() || !url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment())
        return std::nullopt;
    QString path = url.path(QUrl::FullyEncoded);
    while (path.endsWith(u'/'))
        path.chop(1);
    // Every endpoint is appended to the path as it stands, so it must already be plain.
    const QStringList segments = path.split(u'/');
    // The path is empty or starts with '/', so the first piece is always empty and is skipped.
    // "/a/b" gives "", "a", "b" and passes; "/a//b" has an empty piece at index 2 and is refused.
    for (qsizetype i = 1; i < segments.size(); ++i) {
        const QString &segment = segments[i];
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String(".."))
            return std::nullopt;
    }
    const QUrl base = url.adjusted(QUrl::RemovePath);
    return base.toString(QUrl::FullyEncoded).toStdString() + path.toStdString();
}

// CORVANE_CONF is taken even when no such file exists. Otherwise the first existing file wins, the
// user's own before the system folders and the program's folder; with none, the user's path is the
// answer.
QString CAppConfig::DefaultPath()
{
    const QString chosen = qEnvironmentVariable("CORVANE_CONF");
    if (!chosen.isEmpty())
        return chosen;
    const QString name = QStringLiteral("/corvane.conf");
    QStringList candidates { UserPath() };
    for (const QString &folder : SystemConfigFolders())
        candidates.append(folder + name);
    // The name loses its slash here, so GetExeDir has to end with a separator.
    candidates.append(GetExeDir() + name.mid(1));
    for (const QString &candidate : candidates) {
        if (QFileInfo::exists(candidate))
            return candidate;
    }
    return UserPath();
}

QString CAppConfig::UserPath()
{
    return UserConfigFolder() + QStringLiteral("/corvane.conf");
}

// Unlike DefaultPath, this never gives a system folder or the program's folder. Settings read from
// there are saved to the user's path, which DefaultPath then finds first.
QString CAppConfig::SavePath()
{
    const QString chosen = qEnvironmentVariable("CORVANE_CONF");
    return chosen.isEmpty() ? UserPath() : chosen;
}

// An address that cannot be normalized leaves the entryway empty and sets no error; Validate does
// not look at it.
void CAppConfig::SetEntryway(const std::string &entryway)
{
    m_strEntryway = NormalizeAddress(entryway).value_or(std::string());
}

std::string CAppConfig::GetRestBase() const
{
    return m_strApiVersion.empty() ? m_strApiBase : m_strApiBase + "/" + m_strApiVersion;
}

void CAppConfig::TakeEnvironment()
{
    for (const char *name : { ApiBaseVariable, ConsumerKeyVariable, ConsumerSecretVariable }) {
        if (std::optional<std::string> value = FromEnvironment(name))
            TakenEnvironment()[name] = std::move(*value);
        // Unset even when empty, so processes started later do not inherit it. A second call finds
        // the values in the map and stores them again unchanged.
        qunsetenv(name);
    }
}

bool CAppConfig::Fail(Error error)
{
    m_nError = error;
    return false;
}

bool CAppConfig::Load(const QString &confPath)
{
    *this = CAppConfig();
    // Set after the reset, which would wipe it, and before the first Fail, since the error texts
    // quote it.
    m_strPath = confPath;

    QFile file(confPath);
    // A missing file is no error in itself: the environment alone may supply everything Validate
    // asks for.
    if (file.exists()) {
        if (!file.open(QIODevice::ReadOnly))
            return Fail(Error::Unreadable);
        const QList<QByteArray> lines = ReadLines(file);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const auto line = SplitLine(lines[i]);
            if (!line)
                continue;
            const auto &[name, value] = *line;
            if (name.isEmpty()) {
                m_nBadLine = static_cast<int>(i + 1);
                return Fail(Error::BadLine);
            }
            // Unknown names are passed over. When a name is repeated, the last line wins.
            if (name == "kind")
                m_strKind = value.toStdString();
            else if (name == "api_base")
                m_strApiBase = value.toStdString();
            else if (name == "api_version")
                m_strApiVersion = value.toStdString();
            else if (name == "consumer_key")
                m_strConsumerKey = value.toStdString();
            else if (name == "consumer_secret")
                m_strConsumerSecret = value.toStdString();
            else if (name == "entryway")
                SetEntryway(value.toStdString());
            else if (name == "plc_directory")
                m_strPlcDirectory = NormalizeAddress(value.toStdString()).value_or(std::string());
        }
    }
    // TakeEnvironment leaves this variable in place, so it is read directly. A value that is no
    // usable address empties the setting instead of falling back to the file's.
    if (!qEnvironmentVariableIsEmpty(PlcDirectoryVariable))
        m_strPlcDirectory = NormalizeAddress(qgetenv(PlcDirectoryVariable).trimmed().toStdString())
                                .value_or(std::string());

    if (auto value = FromEnvironment(ApiBaseVariable))
        m_strApiBase = *value;
    // Set but empty is how the environment asks for no version segment. Nothing secret: it
    // stays in the environment.
    if (qEnvironmentVariableIsSet("CORVANE_API_VERSION"))
        m_strApiVersion = qgetenv("CORVANE_API_VERSION").trimmed().toStdString();
    if (auto value = FromEnvironment(ConsumerKeyVariable))
        m_strConsumerKey = *value;
    if (auto value = FromEnvironment(ConsumerSecretVariable))
        m_strConsumerSecret = *value;

    const QString secret = QString::fromStdString(m_strConsumerSecret);
    // Checked after the environment is applied, so a sealed secret may come from there as well as
    // from the file. A plain one is used as it stands.
    if (CSealer::IsSealed(secret)) {
        const std::optional<QString> opened = CSealer::ForCurrentUser().Open(secret);
        // Cleared before the result is checked, so that a failure does not leave the sealed text
        // behind as if it were the secret.
        m_strConsumerSecret.clear();
        if (!opened)
            return Fail(Error::SealedSecretUnreadable);
        m_strConsumerSecret = opened->toStdString();
    }
    return Validate();
}

// Reads neither file nor environment. The reset also drops the path and the entryway, so
// SetEntryway has to follow this call. It runs before the arguments are read, so they must not
// refer to this object's own strings.
bool CAppConfig::Assign(const std::string &apiBase, const std::string &apiVersion,
                        const std::string &consumerKey, const std::string &consumerSecret,
                        const std::string &kind)
{
    *this = CAppConfig();
    m_strKind = kind;
    const auto trimmed = [](const std::string &text) {
        return QByteArray::fromStdString(text).trimmed().toStdString();
    };
    m_strApiBase = trimmed(apiBase);
    m_strApiVersion = trimmed(apiVersion);
    m_strConsumerKey = trimmed(consumerKey);
    m_strConsumerSecret = trimmed(consumerSecret);
    return Validate();
}

// Stops at the first failure, so one error is reported at a time and the fields after it stay
// unchecked.
bool CAppConfig::Validate()
{
    if (!IsKnownKind(m_strKind))
        return Fail(Error::BadKind);
    if (m_strApiBase.empty())
        return Fail(Error::MissingApiBase);
    const std::optional<std::string> apiBase = NormalizeAddress(m_strApiBase);
    if (!apiBase)
        return Fail(Error::BadApiBase);
    m_strApiBase = *apiBase;
    // Cleared before the check below, so a version left from another kind of server cannot fail
    // the load.
    if (m_strKind != KindTwitter)
        m_strApiVersion.clear();
    if (!IsValidApiVersion(m_strApiVersion))
        return Fail(Error::BadApiVersion);
    // An app password signs the account in: no client to register, no consumer pair.
    if (m_strKind == KindBluesky) {
        m_nError = Error::None;
        return true;
    }
    if (m_strConsumerKey.empty())
        return Fail(Error::MissingConsumerKey);
    if (m_strConsumerSecret.empty())
        return Fail(Error::MissingConsumerSecret);
    m_nError = Error::None;
    return true;
}

CAppConfig::SaveResult CAppConfig::Save(const QString &confPath) const
{
    QList<QByteArray> lines;
    QFile file(confPath);
    if (file.exists()) {
        // A file that exists but cannot be read is not overwritten: its comments and other lines
        // would be lost.
        if (!file.open(QIODevice::ReadOnly))
            return SaveResult::Unreadable;
        lines = ReadLines(file);
    }
    const std::optional<QString> sealed =
        CSealer::ForCurrentUser().Seal(QString::fromStdString(m_strConsumerSecret));
    // Without a sealed form nothing is written, so the secret does not reach the file in plain
    // text.
    if (!sealed)
        return SaveResult::NotWritten;
    // A Mastodon-API server's paths carry their own version: a segment left from another server
    // would only mislead whoever reads the file.
    const bool withVersion = m_strKind == KindTwitter;
    // Only names listed here are rewritten. A plc_directory line, or an entryway line under
    // another kind, is copied as it stands.
    std::vector<std::pair<QByteArray, QByteArray>> values = {
        { "kind", QByteArray::fromStdString(m_strKind) },
        { "api_base", QByteArray::fromStdString(m_strApiBase) },
    };
    if (withVersion)
        values.emplace_back("api_version", QByteArray::fromStdString(m_strApiVersion));
    values.emplace_back("consumer_key", QByteArray::fromStdString(m_strConsumerKey));
    values.emplace_back("consumer_secret", sealed->toUtf8());
    // The next sign-in asks the same entryway.
    if (m_strKind == KindBluesky)
        values.emplace_back("entryway", QByteArray::fromStdString(m_strEntryway));

    // The final join adds a line feed again; keeping this empty item would grow the file by a
    // blank line on each save.
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    // Each name keeps its place; a repeated one is dropped, a new one goes at the end.
    QList<QByteArray> written;
    std::vector<bool> placed(values.size(), false);
    for (const QByteArray &line : lines) {
        const auto split = SplitLine(line);
        if (split && split->first == "api_version" && !withVersion)
            continue;
        const auto value = std::find_if(values.begin(), values.end(), [&](const auto &entry) {
            return split && split->first == entry.first;
        });
        // Comments, blank lines and unknown names match no entry and are kept unchanged.
        if (value == values.end()) {
            written.append(line);
            continue;
        }
        const std::size_t index = static_cast<std::size_t>(value - values.begin());
        // Later repeats must go because Load takes the last one: with "kind=a" and then "kind=b"
        // in the file, the first line gets the new value and the second, if left, would override
        // it.
        if (!placed[index])
            written.append(value->first + '=' + value->second);
        placed[index] = true;
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (!placed[i])
            written.append(values[i].first + '=' + values[i].second);
    }
    return ReplaceFile(confPath, written.join('\n') + '\n') ? SaveResult::Saved
                                                             : SaveResult::NotWritten;
}

// The texts that take the path show the one given to Load; Assign sets none.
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
    case Error::BadKind:
        return LoadText(TextId::ConfigBadKind).arg(m_strPath);
    case Error::MissingApiBase:
        return LoadText(TextId::ConfigMissingApiBase)
            .arg(m_strPath);
    case Error::BadApiBase:
        return LoadText(TextId::ConfigBadApiBase);
    case Error::BadApiVersion:
        return LoadText(TextId::ConfigBadApiVersion);
    case Error::MissingConsumerKey:
        return LoadText(TextId::ConfigMissingConsumerKey)
            .arg(m_strPath);
    case Error::MissingConsumerSecret:
        return LoadText(TextId::ConfigMissingConsumerSecret)
            .arg(m_strPath);
    case Error::SealedSecretUnreadable:
        return LoadText(TextId::ConfigSealedSecretUnreadable);
    }
    return QString();
}
