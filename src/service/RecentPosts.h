// SPDX-License-Identifier: MIT
#pragma once

#include "service/Service.h"

#include <QDateTime>
#include <QMap>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

// One post as the recent-posts list keeps it.
struct CRecentPost
{
    // Counts up from 1 in the order posts were added; tells the list's entries apart.
    std::uint64_t m_nSerial = 0;
    // When it was queued for the band.
    QDateTime m_time;
    CTimeline m_timeline;
    QString m_strName;
    QString m_strText;
    // Empty when the post has no page a browser may open.
    QString m_strWebUrl;
};

// The last posts queued for the band, newest first, for the user to read back at their own pace.
// Bounded: the oldest go once it holds its capacity. The poller adds, the UI thread reads; every
// call takes the one lock.
class CRecentPosts
{
public:
    static constexpr std::size_t DefaultCapacity = 500;

    explicit CRecentPosts(std::size_t capacity = DefaultCapacity);

    // The program's list, fed where the poller queues posts.
    static CRecentPosts &GetInstance();

    void Add(const CPost &post, const CTimeline &timeline, const QDateTime &time);
    // Newest first.
    std::vector<CRecentPost> GetPosts() const;
    // The serial of the newest post added, 0 before the first: it changes whenever the list does.
    std::uint64_t GetNewestSerial() const;

    // The names of the account's lists as the server last gave them; the poller knows lists by
    // their ids only.
    void SetListNames(const CListItems &lists);
    // The list's name, or its id while no name is known.
    QString GetListName(const QString &listId) const;

private:
    const std::size_t m_nCapacity;
    mutable std::mutex m_mutex;
    // Guarded by m_mutex: newest first.
    std::deque<CRecentPost> m_posts;
    std::uint64_t m_nNewestSerial = 0;
    QMap<QString, QString> m_listNames;
};
