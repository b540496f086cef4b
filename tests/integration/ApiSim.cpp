// SPDX-License-Identifier: MIT
#include "ApiSim.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QUrl>

#include <curl/curl.h>

namespace {

// Starts the simulator as a child Python process, learns its address from the first line it
// prints, and talks to it over HTTP with libcurl. The constructor must have the base URL before it
// reads the info answer; the getters for keys, tokens and paths then serve what that one answer
// held. Calls for statuses, log, faults and sessions build a JSON body or a query and go through
// Control, which sends it with Perform and parses the reply. A failed transfer counts as status 0,
// which the calls that check for 200 turn into an empty value, false or -1.
const char *const kPython = "/usr/bin/python3";

// libcurl may call this several times for one answer, so it appends; Perform empties the array
// beforehand.
size_t AppendBody(char *data, size_t size, size_t count, void *user)
{
    static_cast<QByteArray *>(user)->append(data, static_cast<qsizetype>(size * count));
    // Any other number than the bytes offered makes libcurl abort the transfer with a write error.
    return size * count;
}

// Returns the HTTP status of a completed exchange, 4xx and 5xx included, and 0 when the transfer
// failed. After a time-out the answer may still hold the part that had arrived. The body is sent
// for POST only, and answer must not be null.
int Perform(const QByteArray &method, const QString &url, const QByteArray &body,
            QByteArray *answer, long timeoutMs)
{
    answer->clear();
    CURL *curl = curl_easy_init();
    if (!curl)
        return 0;
    const QByteArray urlBytes = url.toUtf8();
    curl_easy_setopt(curl, CURLOPT_URL, urlBytes.constData());
    // A proxy from the environment must never see loopback traffic.
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    // Keeps libcurl from using signals for its time-outs, which does not go well with threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, timeoutMs);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, AppendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, answer);
    curl_slist *headers = nullptr;
    if (method == "POST") {
        headers = curl_slist_append(headers, "Content-Type: application/json");
        // A header name without a value removes the header: libcurl could otherwise send "Expect:
        // 100-continue" with a larger body and wait for the server's go-ahead.
        headers = curl_slist_append(headers, "Expect:");
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        // The size has to be set before CURLOPT_COPYPOSTFIELDS, which copies that many bytes at
        // once; without it libcurl would take the length from strlen.
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
        curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, body.constData());
    }
    const CURLcode result = curl_easy_perform(curl);
    long status = 0;
    if (result == CURLE_OK)
        curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    // The header list is not copied by libcurl, so it may be freed only after the transfer. For a
    // GET it is null, which is allowed.
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return result == CURLE_OK ? static_cast<int>(status) : 0;
}

} // namespace

// Each early return leaves m_bRunning false, so a failed start shows through IsRunning() and not
// through an exception.
ApiSim::ApiSim(Flavour flavour, const QStringList &extraArguments)
{
    if (!m_dir.isValid())
        return;
    // Output goes to a file and not a pipe, so that the loop below and Output() can each read it
    // from the start, as often as they like.
    const QString outputPath = m_dir.filePath("apisim.out");
    m_process.setStandardOutputFile(outputPath);
    m_process.setStandardErrorFile(m_dir.filePath("apisim.err"));
    // Indexed by the enum value, so the order must match Flavour: GnuSocial is 1 and gives
    // "gnusocial".
    const char *const flavourNames[] = { "twitter", "gnusocial", "mastodon", "bluesky" };
    QStringList arguments{QStringLiteral(CORVANE_SOURCE_DIR "/tools/apisim/apisim"),
                          "--port", "0", "--exit-after", "600", "--flavour",
                          flavourNames[static_cast<int>(flavour)]};
    arguments += extraArguments;
    m_process.start(kPython, arguments);
    if (!m_process.waitForStarted(10000))
        return;

    // The first line names the port; python's start-up takes a moment on a loaded machine.
    const QByteArray prefix = "listening on ";
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 30000 && m_process.state() == QProcess::Running) {
        QFile file(outputPath);
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray first = file.readLine();
            // The file may be read while the line is half written. Without the check for the line
            // end, a port 40123 could be taken as 401.
            if (first.startsWith(prefix) && first.endsWith('\n')) {
                m_strBaseUrl = QString::fromLatin1(first.mid(prefix.size()).trimmed());
                break;
            }
        }
        QThread::msleep(20);
    }
    // ReadInfo() needs the base URL, hence the order; a start counts only once the simulator has
    // also answered a request.
    m_bRunning = !m_strBaseUrl.isEmpty() && ReadInfo();
}

// Asks the child to end, and kills it if it is still there after five seconds. Waiting here
// matters because its output files lie in m_dir, which is removed after this body has run.
ApiSim::~ApiSim()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool ApiSim::ReadInfo()
{
    QJsonDocument info;
    if (Control("GET", "/_sim/info", {}, &info) != 200)
        return false;
    const QJsonObject object = info.object();
    m_info = object;
    m_strConsumerKey = object.value("consumer_key").toString();
    m_strConsumerSecret = object.value("consumer_secret").toString();
    m_strAccessToken = object.value("access_token").toString();
    m_strAccessTokenSecret = object.value("access_token_secret").toString();
    m_strScreenName = object.value("screen_name").toString();
    m_strUserId = object.value("user_id").toString();
    m_strApiBase = object.value("api_base").toString();
    m_strVersionSegment = object.value("version_segment").toString();
    // Only these two are required. Other fields may be empty, as the version segment is for some
    // servers.
    return !m_strConsumerKey.isEmpty() && !m_strApiBase.isEmpty();
}

bool ApiSim::IsRunning() const
{
    return m_bRunning && m_process.state() == QProcess::Running;
}

QString ApiSim::BaseUrl() const
{
    return m_strBaseUrl;
}

QString ApiSim::ApiBase() const
{
    return m_strApiBase;
}

QString ApiSim::VersionSegment() const
{
    return m_strVersionSegment;
}

// An empty segment returns the base unchanged, so that no trailing slash or double slash gets into
// paths built on it; a segment "1" gives the base followed by "/1".
QString ApiSim::RestBase() const
{
    return m_strVersionSegment.isEmpty() ? m_strApiBase : m_strApiBase + '/' + m_strVersionSegment;
}

// Plain joining without any encoding: path must start with a slash and be encoded already.
QString ApiSim::Url(const QString &path) const
{
    return m_strBaseUrl + path;
}

QString ApiSim::ConsumerKey() const
{
    return m_strConsumerKey;
}

QString ApiSim::ConsumerSecret() const
{
    return m_strConsumerSecret;
}

QString ApiSim::AccessToken() const
{
    return m_strAccessToken;
}

QString ApiSim::AccessTokenSecret() const
{
    return m_strAccessTokenSecret;
}

QString ApiSim::ScreenName() const
{
    return m_strScreenName;
}

QString ApiSim::UserId() const
{
    return m_strUserId;
}

// Reads the file anew on each call, so later lines are included. Standard error is kept apart in
// apisim.err.
QString ApiSim::Output() const
{
    QFile file(m_dir.filePath("apisim.out"));
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

QStringList ApiSim::AddStatuses(const QString &timeline, const QJsonArray &statuses)
{
    QJsonDocument answer;
    QJsonObject body{{"timeline", timeline}, {"statuses", statuses}};
    QStringList ids;
    if (Control("POST", "/_sim/statuses", body, &answer) != 200)
        return ids;
    // The ids are expected as JSON strings; toString() would make an empty string of a number.
    for (const QJsonValue &id : answer.object().value("ids").toArray())
        ids << id.toString();
    return ids;
}

QString ApiSim::AddStatus(const QString &timeline, const QString &text,
                          const QString &userScreenName)
{
    QJsonObject status{{"text", text}};
    // The key is left out, not set to null, since null asks for a status without a user.
    if (!userScreenName.isEmpty())
        status.insert("user", userScreenName);
    const QStringList ids = AddStatuses(timeline, QJsonArray{status});
    return ids.isEmpty() ? QString() : ids.first();
}

bool ApiSim::ClearStatuses(const QString &timeline)
{
    QJsonObject body;
    if (!timeline.isEmpty())
        body.insert("timeline", timeline);
    QJsonDocument answer;
    return Control("POST", "/_sim/statuses/clear", body, &answer) == 200;
}

QJsonDocument ApiSim::RequestLog(const QString &pathPattern) const
{
    QString path = "/_sim/log";
    if (!pathPattern.isEmpty())
        path += "?path=" + QString::fromLatin1(QUrl::toPercentEncoding(pathPattern));
    QJsonDocument answer;
    Control("GET", path, {}, &answer);
    return answer;
}

QJsonArray ApiSim::Requests(const QString &pathPattern) const
{
    // A null document or a missing key gives an empty array, so no answer and an empty log look
    // the same here.
    return RequestLog(pathPattern).object().value("requests").toArray();
}

bool ApiSim::ClearLog()
{
    QJsonDocument answer;
    return Control("POST", "/_sim/log/clear", {}, &answer) == 200;
}

QString ApiSim::Pin(const QString &requestToken) const
{
    QString path = "/_sim/pin";
    if (!requestToken.isEmpty())
        path += "?oauth_token=" + QString::fromLatin1(QUrl::toPercentEncoding(requestToken));
    QJsonDocument answer;
    if (Control("GET", path, {}, &answer) != 200)
        return QString();
    return answer.object().value("pin").toString();
}

int ApiSim::SetFault(const QString &pathPattern, const QString &type,
                     const QJsonObject &parameters)
{
    QJsonObject body = parameters;
    // Inserted after the parameters, so these two win over equal keys in them.
    body.insert("path", pathPattern);
    body.insert("type", type);
    QJsonDocument answer;
    if (Control("POST", "/_sim/faults", body, &answer) != 200)
        return -1;
    // An answer without a whole number as id also counts as refused.
    return answer.object().value("id").toInt(-1);
}

bool ApiSim::ClearFaults()
{
    QJsonDocument answer;
    return Control("POST", "/_sim/faults/clear", {}, &answer) == 200;
}

bool ApiSim::Reset()
{
    QJsonDocument answer;
    return Control("POST", "/_sim/reset", {}, &answer) == 200;
}

QJsonObject ApiSim::OpenSession() const
{
    QJsonDocument session;
    const QJsonObject body{ { "identifier", m_info.value("handle") },
                            { "password", m_info.value("app_password") } };
    if (Control("POST", "/xrpc/com.atproto.server.createSession", body, &session) != 200)
        return {};
    return session.object();
}

// The body is used for POST alone. The answer is parsed whatever the status, so an error's JSON
// can be read too; a reply that is not JSON gives a null document. Without a base URL nothing is
// sent and *answer stays as it was.
int ApiSim::Control(const QByteArray &method, const QString &path, const QJsonObject &body,
                    QJsonDocument *answer) const
{
    if (m_strBaseUrl.isEmpty())
        return 0;
    QByteArray received;
    const QByteArray sent = method == "POST" ? QJsonDocument(body).toJson(QJsonDocument::Compact)
                                             : QByteArray();
    const int status = Perform(method, m_strBaseUrl + path, sent, &received, 10000);
    if (answer)
        *answer = QJsonDocument::fromJson(received);
    return status;
}

// Takes a full URL and needs no object; body is emptied first and must not be null.
int ApiSim::HttpGet(const QString &url, QByteArray *body, long timeoutMs)
{
    return Perform("GET", url, QByteArray(), body, timeoutMs);
}
