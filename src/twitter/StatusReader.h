#pragma once

#include <QString>

#include <atomic>
#include <string>

class CAppConfig;

// Requests one timeline (url: absolute, no query) with since_id when sinceId is known and pushes
// its statuses onto the display queue oldest first. sinceId becomes the id of the last status
// pushed; a failed request or an answer without statuses leaves it alone. stop is the calling
// worker's stop flag: it abandons the request in flight and ends the walk before the next status.
void FetchTimeline(const std::atomic<bool> &stop, const CAppConfig &config, const std::string &url,
                   QString &sinceId, const std::string &token, const std::string &tokenSecret);

// Prepares a status text for the band: numeric character references, line breaks removed, and a
// second round of the markup escapes (the text arrives escaped twice).
QString DecodeTweetText(const QString &text);
