// SPDX-License-Identifier: MIT
#include "service/mastodon/Registration.h"

#include "service/HttpClient.h"
#include "service/Json.h"

#include <QJsonObject>

// Sends one registration request and sorts the answer into an outcome. A registration starts out
// with its default result and is returned like that whenever nothing usable came back; only an
// error status or a complete pair of credentials changes it.
CClientRegistration RegisterApp(const std::atomic<bool> &stop, const std::string &root)
{
    // A later authorization can use only the redirect addresses and scopes registered here, so
    // asking for more than read access means changing this body too.
    const QJsonObject body {
        { QStringLiteral("client_name"), QStringLiteral("Corvane") },
        // One string, a line each: every version of the server takes that form.
        { QStringLiteral("redirect_uris"),
            QStringLiteral("urn:ietf:wg:oauth:2.0:oob\nhttp://127.0.0.1/callback") },
        { QStringLiteral("scopes"), QStringLiteral("read") },
        { QStringLiteral("website"), QStringLiteral(CORVANE_HOMEPAGE) },
    };
    const CHttpResponse response
        = SendRequest(JsonPost(QString::fromStdString(root + "/api/v1/apps"), body), &stop);

    CClientRegistration registration;
    if (!response.m_bArrived)
        return registration;
    // Client and server errors alike count as refusals, and the status is kept beside the reason
    // because the body may give none.
    if (response.m_nStatus >= 400) {
        registration.m_nResult = CClientRegistration::Result::Refused;
        registration.m_nStatus = response.m_nStatus;
        registration.m_strReason = JsonError(response.m_strBody);
        return registration;
    }
    const std::optional<QJsonDocument> document = ParseJson(response.m_strBody);
    // An HTML page sent with status 200 ends here, as does any other status below 400.
    if (response.m_nStatus != 200 || !document || !document->isObject())
        return registration;
    const QJsonObject client = document->object();
    const QString id = client.value(QLatin1String("client_id")).toString();
    const QString secret = client.value(QLatin1String("client_secret")).toString();
    // One half of the pair is of no use without the other, so Registered always comes with both.
    if (id.isEmpty() || secret.isEmpty())
        return registration;
    registration.m_nResult = CClientRegistration::Result::Registered;
    registration.m_strClientId = id.toStdString();
    registration.m_strClientSecret = secret.toStdString();
    return registration;
}
