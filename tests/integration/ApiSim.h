// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// Runs the local API simulator (tools/apisim) on a free loopback port for the life of the object.
// The control calls go straight through libcurl, independent of the client's own HTTP code.
class ApiSim
{
public:
    // Which server the simulator answers as: the original service, a GNU social server or a
    // Mastodon-API server (whose consumer pair is a registered client's id and secret, and whose
    // access token has no secret), or a Bluesky PDS (no consumer pair; see the handle accessors).
    enum class Flavour { Twitter, GnuSocial, Mastodon, Bluesky };

    // Starts the simulator with --port 0 --exit-after 600, the flavour and the given extra
    // arguments, and waits until it listens. IsRunning() tells whether that worked.
    explicit ApiSim(Flavour flavour = Flavour::Twitter, const QStringList &extraArguments = {});
    ~ApiSim();
    ApiSim(const ApiSim &) = delete;
    ApiSim &operator=(const ApiSim &) = delete;

    bool IsRunning() const;
    // "http://127.0.0.1:PORT", no trailing slash: the server root, where the control calls and
    // the profile images are.
    QString BaseUrl() const;
    // What a user configures as the API base ("http://127.0.0.1:PORT" or ".../api") and the
    // version segment of the REST paths ("1" or empty).
    QString ApiBase() const;
    QString VersionSegment() const;
    // Where the timelines, lists and account paths lie: ApiBase() and the version segment.
    QString RestBase() const;
    // BaseUrl() followed by path ("/1/statuses/home_timeline.xml").
    QString Url(const QString &path) const;
    QString ConsumerKey() const;
    QString ConsumerSecret() const;
    // A ready access token pair of the demo account, so tests need not run the PIN flow.
    QString AccessToken() const;
    QString AccessTokenSecret() const;
    QString ScreenName() const;
    QString UserId() const;
    // The whole /_sim/info answer, for what one flavour alone has (bluesky: "handle", "did",
    // "password", "app_password", "plc_directory").
    QJsonObject Info() const { return m_info; }
    // Bluesky: a new session of the demo account, opened with its app password, as
    // {"accessJwt", "refreshJwt", "did", "handle", ...}; empty on failure.
    QJsonObject OpenSession() const;
    // Everything the simulator printed so far (start lines, PINs).
    QString Output() const;

    // Adds statuses to one timeline ("home", "mentions" or "list:ID"); each object holds
    // "text" (escaped as the service escaped it) or "raw_text" (put into the document as it
    // stands), and optionally "user" (a screen name, an object with "id", "screen_name",
    // "profile_image_url"..., or null for a status without user) and "id". Returns the new ids,
    // empty on failure.
    QStringList AddStatuses(const QString &timeline, const QJsonArray &statuses);
    // One status by a known user (default: the first demo user); its id, empty on failure.
    QString AddStatus(const QString &timeline, const QString &text,
                      const QString &userScreenName = QString());
    // Removes every status from one timeline, or from all timelines when none is given.
    bool ClearStatuses(const QString &timeline = QString());
    // The request log: {"requests": [{"seq", "time", "method", "path", "query", "query_list",
    // "user_agent", "verified", "error", "status", "fault"}, ...]}, optionally only the paths
    // that match a glob pattern.
    QJsonDocument RequestLog(const QString &pathPattern = QString()) const;
    QJsonArray Requests(const QString &pathPattern = QString()) const;
    bool ClearLog();
    // The PIN of a request token (the newest one when none is given); empty if unknown.
    QString Pin(const QString &requestToken = QString()) const;
    // Adds a fault for the API paths matching a glob pattern; type is one of delay (ms), hang,
    // close_after (bytes), stall_after (bytes), trickle (bytes, ms), garbage (bytes), status
    // (status, body, content_type), empty, large (mb); "count" limits it to the next N
    // requests. Returns the fault's id, or -1 when refused.
    int SetFault(const QString &pathPattern, const QString &type,
                 const QJsonObject &parameters = {});
    bool ClearFaults();
    // Back to the start state: demo data, no log, no faults, no tokens but the demo pair.
    bool Reset();

    // Any control call ("GET" or "POST", path under /_sim/); returns the HTTP status (0 if no
    // answer came) and stores the parsed JSON answer.
    int Control(const QByteArray &method, const QString &path, const QJsonObject &body,
                QJsonDocument *answer) const;
    // A plain GET through libcurl with a time-out; returns the HTTP status, 0 on failure.
    static int HttpGet(const QString &url, QByteArray *body, long timeoutMs = 10000);

private:
    bool ReadInfo();

    QTemporaryDir m_dir;
    QProcess m_process;
    bool m_bRunning = false;
    QString m_strBaseUrl;
    QString m_strApiBase;
    QString m_strVersionSegment;
    QString m_strConsumerKey;
    QString m_strConsumerSecret;
    QString m_strAccessToken;
    QString m_strAccessTokenSecret;
    QString m_strScreenName;
    QString m_strUserId;
    QJsonObject m_info;
};
