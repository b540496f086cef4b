// SPDX-License-Identifier: MIT
#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Blocking HTTP requests. Each call opens and closes its own connection, so any thread may call them.
// The optional stop flag is the calling worker's; once it is set the request in flight is
// abandoned within about 100 ms and the call fails.

// A body larger than the limit of its kind fails instead of exhausting memory. The default fits
// the small answers (tokens, the account); the kinds that are larger by nature pass their own.
inline constexpr std::size_t FetchUrlMaxBytes = 64u * 1024;

// Body as text: a zero byte cuts the piece it arrives in. True when a non-empty piece arrived;
// false for a body larger than maxBytes.
bool FetchUrl(const QString &url, std::string &output, const std::atomic<bool> *stop = nullptr,
              std::size_t maxBytes = FetchUrlMaxBytes);

// The body as it came, zero bytes included. True when a non-empty piece arrived; false for a
// body larger than maxBytes.
bool FetchUrlData(const QString &url, QByteArray &output, std::size_t maxBytes,
                  const std::atomic<bool> *stop = nullptr);

// One request of any method, for servers whose answers mean something beyond their body.
struct CHttpRequest
{
    explicit CHttpRequest(QString url) : m_strUrl(std::move(url)) { }

    QString m_strUrl;
    // "GET" or "POST".
    std::string m_strMethod = "GET";
    // Each "Name: value"; an Authorization header is never logged and never follows a redirect
    // to another host.
    std::vector<std::string> m_headers;
    // Sent as it stands with a POST.
    std::string m_strBody;
    std::size_t m_nMaxBytes = FetchUrlMaxBytes;
};

struct CHttpResponse
{
    // False when no status line arrived, the body outgrew the cap or the call was stopped.
    bool m_bArrived = false;
    long m_nStatus = 0;
    std::string m_strBody;
    // Names in lower case; of the last answer when redirects were followed.
    std::map<std::string, std::string> m_headers;
    // Where the answer came from: the last address when redirects were followed.
    std::string m_strUrl;
};

CHttpResponse SendRequest(const CHttpRequest &request, const std::atomic<bool> *stop = nullptr);

// The URL with each byte a URL may not hold (space, control, non-ASCII, and "<>\^`{|}) escaped
// as %XX from the path on; the scheme and host, '%' and everything else stay as they are. URLs
// taken from answers (an icon's address with a raw space) are fetched this way.
std::string EscapeUrl(std::string_view url);
