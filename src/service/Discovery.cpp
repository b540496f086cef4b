// SPDX-License-Identifier: MIT
#include "service/Discovery.h"

#include "service/HttpClient.h"

#include <QByteArray>

namespace {

// Sorts an HTTP answer that was not the API asked for into a discovery result, and finds the root
// an answer really came from. FromOtherAnswer tests for arrival first, then the status, and looks
// for a web page with IsHtml only when the status is below 400. RootOf is separate and works on
// the answer's address alone.
bool IsHtml(const CHttpResponse &response)
{
    const auto type = response.m_headers.find("content-type");
    if (type != response.m_headers.end()
        && QByteArray::fromStdString(type->second).trimmed().toLower().startsWith("text/html"))
        return true;
    // Some hosts send their pages with no type or a wrong one.
    const QByteArray start
        = QByteArray::fromStdString(response.m_strBody.substr(0, 256)).trimmed().toLower();
    return start.startsWith("<!doctype html") || start.startsWith("<html");
}

} // namespace

CDiscovery CDiscovery::FromOtherAnswer(const CHttpResponse &response)
{
    CDiscovery found;
    if (!response.m_bArrived)
        found.m_nResult = Result::Unreachable;
    else if (response.m_nStatus == 404 || response.m_nStatus == 410)
        found.m_nResult = Result::NotFound;
    else if (response.m_nStatus >= 400) {
        // 404 and 410 were taken above, so for example 401 or 503 lands here, and only here is the
        // status kept.
        found.m_nResult = Result::Refused;
        found.m_nStatus = response.m_nStatus;
    } else if (IsHtml(response))
        found.m_nResult = Result::HtmlPage;
    else
        found.m_nResult = Result::NotFound;
    return found;
}

std::string CDiscovery::RootOf(
    const CHttpResponse &response, const std::string &root, const std::string &suffix)
{
    const std::string &url = response.m_strUrl;
    // An address no longer than the suffix would leave an empty root, so it falls back too.
    if (url.size() <= suffix.size() || !url.ends_with(suffix))
        return root;
    return url.substr(0, url.size() - suffix.size());
}
