// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

#include <cstddef>
#include <string>
#include <vector>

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
    // The status's page as the server names it (GNU social's external_url), when it is an http
    // or https address; empty otherwise.
    QString m_strWebUrl;
};

struct CStatusPage
{
    // Oldest first.
    std::vector<CStatus> m_statuses;
    // Why the answer was not read whole: the XML reader's error, or what the answer holds
    // instead of statuses (its root element and the server's error text). Empty otherwise.
    QString m_strProblem;
};

// Reads a statuses answer: the newest MaxStatusesPerAnswer "status" elements with an id under
// the root's "statuses" (or under "statuses_list"/"statuses", as servers like GNU social send a
// list timeline), oldest first. A document cut short yields the statuses read before the cut;
// anything else yields none.
CStatusPage ReadStatuses(const QString &document);

// Whether the status id is newer than sinceId, both read as decimal numbers of any length. An
// empty sinceId, or an id or sinceId that is not a number, gives true.
bool IsNewerId(const QString &id, const QString &sinceId);
