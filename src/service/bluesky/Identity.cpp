// SPDX-License-Identifier: MIT
#include "service/bluesky/Identity.h"

#include "settings/AppConfig.h"

#include <QJsonArray>
#include <QUrl>

#include <optional>

// Turns a typed handle into the form sent to servers, a DID into the address of its document, and
// that document into the account's PDS address. The functions hold no state and send no requests:
// sign-in calls them in this order and fetches the document itself between the last two.
QString HandleOf(const QString &typed)
{
    QString handle = typed.trimmed();
    if (handle.startsWith(u'@'))
        handle.remove(0, 1);
    return handle.toLower();
}

QString DidDocumentUrl(const QString &did, const std::string &plcDirectory)
{
    if (did.startsWith(QLatin1String("did:plc:")))
        return QString::fromStdString(plcDirectory) + u'/' + did;
    if (!did.startsWith(QLatin1String("did:web:")))
        return QString();
    // did:web:host[%3Aport][:path:segments], the colons of the path standing for slashes.
    QStringList parts = did.mid(8).split(u':');
    // Decoded after the split on colons, so that an encoded port stays with its host:
    // example.com%3A8443 becomes example.com:8443. A decoded slash would move part of the host
    // into the path, hence the check below.
    const QString host = QUrl::fromPercentEncoding(parts.takeFirst().toUtf8());
    if (host.isEmpty() || host.contains(u'/'))
        return QString();
    // did:web:example.com gives /.well-known/did.json on that host, did:web:example.com:u:bob
    // gives /u/bob/did.json.
    const QString path = parts.isEmpty() ? QStringLiteral("/.well-known") : u'/' + parts.join(u'/');
    return QStringLiteral("https://") + host + path + QStringLiteral("/did.json");
}

CDidDocumentRead ReadDidDocument(
    const QJsonObject &document, const QString &did, const QString &handle)
{
    CDidDocumentRead read;
    if (document.value(QLatin1String("id")).toString() != did)
        return read;
    std::string pds;
    const QString relative = QStringLiteral("#atproto_pds");
    for (const QJsonValue &value : document.value(QLatin1String("service")).toArray()) {
        const QJsonObject service = value.toObject();
        const QString id = service.value(QLatin1String("id")).toString();
        if (id != relative && id != did + relative)
            continue;
        const std::optional<std::string> endpoint = CAppConfig::NormalizeAddress(
            service.value(QLatin1String("serviceEndpoint")).toString().toStdString());
        if (endpoint)
            pds = *endpoint;
        // The first matching entry decides: if its endpoint can't be normalized, pds stays empty
        // and the result is BadDocument.
        break;
    }
    if (pds.empty())
        return read;
    // Anyone can point a handle at a DID; only the DID's own document can say it is its.
    bool claimed = false;
    for (const QJsonValue &value : document.value(QLatin1String("alsoKnownAs")).toArray()) {
        if (value.toString().compare(QLatin1String("at://") + handle, Qt::CaseInsensitive) == 0)
            claimed = true;
    }
    read.m_nResult
        = claimed ? CDidDocumentRead::Result::Read : CDidDocumentRead::Result::HandleNotClaimed;
    read.m_strPds = pds;
    return read;
}
