// SPDX-License-Identifier: MIT
#include "service/twitter/VersionProbe.h"

#include "service/HttpClient.h"
#include "service/twitter/XmlParser.h"
#include "settings/AppConfig.h"

// Asks root for one fixed path and reports a find only when a 200 answer parses as XML and has a
// version element. Anything else, a request that never arrived included, goes to FromOtherAnswer,
// which decides the result.
CDiscovery ProbeVersion(const std::atomic<bool> &stop, const std::string &root)
{
    const std::string path = "/api/statusnet/version.xml";
    const CHttpResponse response
        = SendRequest(CHttpRequest(QString::fromStdString(root + path)), &stop);
    CXmlParser document;
    // Load must run before FindChild, which walks the tree it builds.
    if (!response.m_bArrived || response.m_nStatus != 200
        || !document.Load(QString::fromUtf8(response.m_strBody))
        || document.FindChild(QStringLiteral("version")) == nullptr)
        return CDiscovery::FromOtherAnswer(response);
    CDiscovery found;
    found.m_nResult = CDiscovery::Result::Found;
    found.m_strKind = CAppConfig::KindTwitter;
    found.m_strApiBase = CDiscovery::RootOf(response, root, path) + "/api";
    found.m_strApiVersion.clear();
    return found;
}
