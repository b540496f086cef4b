#pragma once

#include <QString>

#include <cstddef>
#include <string>
#include <vector>

class CAppConfig;
class CStopState;

// The most statuses one timeline answer can hold (the API's largest count); an answer that holds
// more is read no further, so a hostile one cannot fill the display queue.
inline constexpr std::size_t MaxStatusesPerAnswer = 200;
// So many statuses come to a few MiB at most. A larger answer is refused: the reader's tree of
// a body full of empty elements takes about fifteen times the body's size.
inline constexpr std::size_t MaxTimelineBytes = 8u * 1024 * 1024;

// One status of a timeline answer, as the band needs it.
struct CStatus
{
    QString m_strId;
    // Decoded for the band (DecodeTweetText in TweetText.h).
    QString m_strText;
    // False when the status carries no user; the name, user id and icon URL are then empty.
    bool m_bHasUser = false;
    QString m_strName;
    QString m_strUserId;
    QString m_strIconUrl;
};

struct CStatusPage
{
    // Oldest first.
    std::vector<CStatus> m_statuses;
    // The id of the newest status; empty when the answer holds none.
    QString m_strNewSinceId;
};

// Reads a statuses answer: the newest MaxStatusesPerAnswer "status" elements with an id under
// the root's "statuses", oldest first. A document cut short yields the statuses read before the
// cut; anything else yields none.
CStatusPage ReadStatuses(const QString &document);

// Pushes statuses onto the display queue in their order, each with its sender's icon. sinceId
// becomes the id of the last status pushed. stop is the calling run's: it abandons an icon
// download and ends the walk; once it is set, neither the queue nor sinceId is written.
void QueueStatuses(CStopState &stop, const std::vector<CStatus> &statuses, QString &sinceId);

// Requests one timeline (url: absolute, no query) with since_id when sinceId is known, reads the
// answer and queues its statuses. A failed request or an answer without statuses leaves sinceId
// alone.
void FetchTimeline(CStopState &stop, const CAppConfig &config, const std::string &url,
                   QString &sinceId, const std::string &token, const std::string &tokenSecret);
