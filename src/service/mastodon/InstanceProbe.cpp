// SPDX-License-Identifier: MIT
#include "service/mastodon/InstanceProbe.h"

#include "service/HttpClient.h"
#include "service/Json.h"
#include "settings/AppConfig.h"

// Asks the server at root for its instance document and reports it as found only for a 200
// response holding a JSON object, leaving other outcomes to FromOtherAnswer.
CDiscovery ProbeInstance(const std::atomic<bool> &stop, const std::string &root)
{
    const std::string path = "/api/v1/instance";
    const CHttpResponse response
        = SendRequest(CHttpRequest(QString::fromStdString(root + path)), &stop);
    const std::optional<QJsonDocument> document = ParseJson(response.m_strBody);
    // The status alone does not settle it: an HTML page served with 200 fails to parse and counts
    // as another answer.
    if (!response.m_bArrived || response.m_nStatus != 200 || !document || !document->isObject()) {
        CDiscovery found = CDiscovery::FromOtherAnswer(response);
        found.m_strReason = JsonError(response.m_strBody);
        return found;
    }
    CDiscovery found;
    found.m_nResult = CDiscovery::Result::Found;
    found.m_strKind = CAppConfig::KindMastodon;
    found.m_strApiBase = CDiscovery::RootOf(response, root, path);
    return found;
}
