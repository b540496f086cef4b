// SPDX-License-Identifier: MIT
#include "service/HttpClient.h"

#include "platform/Utf8.h"
#include "service/PercentEncode.h"

#include <QLoggingCategory>
#include <QUrl>

#include <curl/curl.h>

#include <cctype>
#include <cstring>
#include <functional>
#include <mutex>

namespace {

// Off unless enabled; the path, the status and the failure of each request.
Q_LOGGING_CATEGORY(lcNet, "corvane.net", QtWarningMsg)

constexpr long PieceSize = 0x10000;
constexpr long ConnectTimeoutS = 60;
constexpr long StallTimeoutS = 60;
constexpr long MaxRedirects = 10;
// Short enough that a set stop flag is seen well within 100 ms while the server is silent.
constexpr int PollMs = 20;

struct CTransfer
{
    // Stores one piece of the body.
    std::function<void(const char *, std::size_t)> m_fnPiece;
    std::size_t m_nMaxBytes = 0;
    std::size_t m_nReceived = 0;
    bool m_bGotPiece = false;
    bool m_bTooLarge = false;
    long m_nStatus = 0;
    CURLcode m_nResult = CURLE_OK;
    std::map<std::string, std::string> m_headers;
    std::string m_strUrl;
};

size_t HeaderCallback(char *data, size_t size, size_t count, void *user)
{
    auto *transfer = static_cast<CTransfer *>(user);
    const std::string_view line(data, size * count);
    // Each answer of a redirect chain starts with its status line: only the last one's count.
    if (line.starts_with("HTTP/")) {
        transfer->m_headers.clear();
        return line.size();
    }
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos)
        return line.size();
    std::string name(line.substr(0, colon));
    for (char &c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string_view value = line.substr(colon + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t'))
        value.remove_prefix(1);
    while (!value.empty() && std::strchr(" \t\r\n", value.back()) != nullptr)
        value.remove_suffix(1);
    transfer->m_headers[name] = std::string(value);
    return line.size();
}

size_t WriteCallback(char *data, size_t size, size_t count, void *user)
{
    auto *transfer = static_cast<CTransfer *>(user);
    const std::size_t length = size * count;
    if (length == 0)
        return 0;
    if (length > transfer->m_nMaxBytes - transfer->m_nReceived) {
        transfer->m_bTooLarge = true;
        return CURL_WRITEFUNC_ERROR;
    }
    transfer->m_nReceived += length;
    transfer->m_fnPiece(data, length);
    transfer->m_bGotPiece = true;
    return length;
}

bool MayStandInUrl(unsigned char byte)
{
    if (byte <= 0x20 || byte >= 0x7F)
        return false;
    return std::strchr("\"<>\\^`{|}", byte) == nullptr;
}

void GlobalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Runs one request. True when at least one piece was delivered and the transfer was neither stopped
// nor cut off for size. Why the transfer ended is not looked at otherwise: a connection that
// breaks after the first piece succeeds with what arrived.
bool Perform(const CHttpRequest &request, CTransfer &transfer, const std::atomic<bool> *stop)
{
    const QString &url = request.m_strUrl;
    GlobalInit();
    CURL *easy = curl_easy_init();
    if (!easy)
        return false;
    CURLM *multi = curl_multi_init();
    if (!multi) {
        curl_easy_cleanup(easy);
        return false;
    }

    const std::string url8 = EscapeUrl(WideToUtf8(url));
    curl_easy_setopt(easy, CURLOPT_URL, url8.c_str());
    // The request carries no header of its own; an empty value keeps libcurl's Accept out too.
    curl_slist *headers = curl_slist_append(nullptr, "Accept:");
    for (const std::string &header : request.m_headers)
        headers = curl_slist_append(headers, header.c_str());
    if (request.m_strMethod == "POST") {
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.m_strBody.c_str());
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                         static_cast<curl_off_t>(request.m_strBody.size()));
    }
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    // Leaving a stopped request must not wait for a host name lookup that hangs.
    curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);
    // A URL taken from an answer must not reach local files or other protocols.
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_DEFAULT_PROTOCOL, "http");
    curl_easy_setopt(easy, CURLOPT_USERAGENT, "rivedidizav");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, MaxRedirects);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, ConnectTimeoutS);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, StallTimeoutS);
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, PieceSize);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(
        easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(transfer.m_nMaxBytes));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, WriteCallback);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, HeaderCallback);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);

    bool stopped = false;
    CURLcode result = CURLE_OK;
    if (curl_multi_add_handle(multi, easy) == CURLM_OK) {
        int running = 1;
        while (running) {
            if (stop && stop->load()) {
                stopped = true;
                break;
            }
            if (curl_multi_perform(multi, &running) != CURLM_OK)
                break;
            if (running && curl_multi_poll(multi, nullptr, 0, PollMs, nullptr) != CURLM_OK)
                break;
        }
        // Before the handle leaves: removing it drops its message.
        int queued = 0;
        if (const CURLMsg *message = curl_multi_info_read(multi, &queued);
            message != nullptr && message->msg == CURLMSG_DONE)
            result = message->data.result;
        curl_multi_remove_handle(multi, easy);
    }
    long status = 0;
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
    transfer.m_nStatus = status;
    transfer.m_nResult = result;
    const char *effectiveUrl = nullptr;
    if (curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effectiveUrl) == CURLE_OK && effectiveUrl)
        transfer.m_strUrl = effectiveUrl;
    curl_multi_cleanup(multi);
    curl_easy_cleanup(easy);
    curl_slist_free_all(headers);
    // The query carries the signature and the token: never logged. Nor is a text that is no
    // absolute URL, as its query cannot be told from the rest.
    const QUrl parsed(url);
    const QString shown = parsed.isValid() && !parsed.host().isEmpty()
        ? parsed.adjusted(QUrl::RemoveQuery | QUrl::RemoveUserInfo | QUrl::RemoveFragment)
              .toString()
        : QStringLiteral("(not an absolute URL)");
    qCDebug(lcNet).noquote() << shown << "status" << status
                             << (stopped ? "stopped" : curl_easy_strerror(result));

    if (stopped || transfer.m_bTooLarge)
        return false;
    return transfer.m_bGotPiece;
}

} // namespace

bool FetchUrl(const QString &url, std::string &output, const std::atomic<bool> *stop,
              std::size_t maxBytes)
{
    output.clear();
    CTransfer transfer;
    transfer.m_nMaxBytes = maxBytes;
    transfer.m_fnPiece = [&](const char *data, std::size_t length) {
        // The body is taken as text: a zero byte ends what is kept of its piece.
        const void *zero = std::memchr(data, 0, length);
        const std::size_t kept = zero ? static_cast<const char *>(zero) - data : length;
        output.append(data, kept);
    };
    if (!Perform(CHttpRequest(url), transfer, stop)) {
        output.clear();
        return false;
    }
    return true;
}

bool FetchUrlData(const QString &url, QByteArray &output, std::size_t maxBytes,
                  const std::atomic<bool> *stop)
{
    output.clear();
    CTransfer transfer;
    transfer.m_nMaxBytes = maxBytes;
    transfer.m_fnPiece = [&](const char *data, std::size_t length) {
        output.append(data, static_cast<qsizetype>(length));
    };
    if (!Perform(CHttpRequest(url), transfer, stop)) {
        output.clear();
        return false;
    }
    return true;
}

CHttpResponse SendRequest(const CHttpRequest &request, const std::atomic<bool> *stop)
{
    CHttpResponse response;
    CTransfer transfer;
    transfer.m_nMaxBytes = request.m_nMaxBytes;
    transfer.m_fnPiece = [&](const char *data, std::size_t length) {
        response.m_strBody.append(data, length);
    };
    Perform(request, transfer, stop);
    // Unlike a timeline read piece by piece, an answer here means something only whole.
    if (transfer.m_nStatus == 0 || transfer.m_nResult != CURLE_OK)
        return {};
    response.m_bArrived = true;
    response.m_nStatus = transfer.m_nStatus;
    response.m_headers = std::move(transfer.m_headers);
    response.m_strUrl = std::move(transfer.m_strUrl);
    return response;
}

std::string EscapeUrl(std::string_view url)
{
    // The path starts at the first '/', '?' or '#' after the "//" of the authority.
    const std::size_t authority = url.find("//");
    const std::size_t pathStart = url.find_first_of(
        "/?#", authority == std::string_view::npos ? 0 : authority + 2);
    if (pathStart == std::string_view::npos)
        return std::string(url);
    return std::string(url.substr(0, pathStart))
        + PercentEncode(url.substr(pathStart), MayStandInUrl);
}
