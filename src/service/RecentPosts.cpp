// SPDX-License-Identifier: MIT
#include "service/RecentPosts.h"

#include <algorithm>

// Keeps the latest posts in memory, newest first, along with names for list ids, all behind one
// mutex. Add drops the oldest post once the capacity, at least 1, is exceeded. Readers get copies,
// and can compare GetNewestSerial with an earlier value to learn whether posts were added.
CRecentPosts::CRecentPosts(std::size_t capacity) : m_nCapacity(std::max<std::size_t>(capacity, 1))
{
}

CRecentPosts &CRecentPosts::GetInstance()
{
    static CRecentPosts instance;
    return instance;
}

void CRecentPosts::Add(const CPost &post, const CTimeline &timeline, const QDateTime &time)
{
    CRecentPost recent;
    recent.m_time = time;
    recent.m_timeline = timeline;
    recent.m_strName = post.m_strName;
    recent.m_strText = post.m_strText;
    recent.m_strWebUrl = post.m_strWebUrl;
    std::lock_guard guard(m_mutex);
    // Numbered under the same lock as the insertion, so serials always fall from front to back.
    recent.m_nSerial = ++m_nNewestSerial;
    m_posts.push_front(std::move(recent));
    if (m_posts.size() > m_nCapacity)
        m_posts.pop_back();
}

std::vector<CRecentPost> CRecentPosts::GetPosts() const
{
    std::lock_guard guard(m_mutex);
    return { m_posts.begin(), m_posts.end() };
}

std::uint64_t CRecentPosts::GetNewestSerial() const
{
    std::lock_guard guard(m_mutex);
    return m_nNewestSerial;
}

void CRecentPosts::SetListNames(const CListItems &lists)
{
    std::lock_guard guard(m_mutex);
    // Names are merged in: a known id gets its new name, and ids not in lists keep theirs.
    for (const CListItem &list : lists)
        m_listNames.insert(list.m_strId, list.m_strName);
}

QString CRecentPosts::GetListName(const QString &listId) const
{
    std::lock_guard guard(m_mutex);
    return m_listNames.value(listId, listId);
}
