// SPDX-License-Identifier: MIT
#include "service/bluesky/FeedWalk.h"

#include <QByteArray>
#include <QCryptographicHash>

#include <algorithm>
#include <utility>

namespace {

// 48 bits of a key's hash: a false "seen" among a few hundred keys is one in a trillion, and the
// hash is the same in every run, as a point must be.
constexpr qsizetype HashLength = 8;

QString KeyHash(const QString &key)
{
    const QByteArray digest = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.left(6).toBase64(QByteArray::Base64UrlEncoding));
}

bool IsHashText(const QString &point)
{
    if (point.size() % HashLength != 0)
        return false;
    return std::all_of(point.begin(), point.end(), [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')
            || c == u'-' || c == u'_';
    });
}

} // namespace

CFeedWalk::CFeedWalk(const QString &point)
{
    // Another kind of server's point reads as none: the feed starts afresh.
    if (!IsHashText(point))
        return;
    m_strSeen = point.left(SeenKeysKept * HashLength);
    for (qsizetype at = 0; at < m_strSeen.size(); at += HashLength)
        m_seen.insert(m_strSeen.mid(at, HashLength));
}

int CFeedWalk::NextLimit() const
{
    if (m_seen.isEmpty())
        return FirstPageSize;
    return std::min<int>(FollowingPageSize, MaxNewPerPoll - int(m_posts.size()));
}

bool CFeedWalk::Take(std::vector<CPost> page)
{
    if (m_bOver)
        return false;
    const std::size_t limit = m_seen.isEmpty() ? FirstPageSize : MaxNewPerPoll;
    const std::size_t before = m_posts.size();
    for (CPost &post : page) {
        if (m_posts.size() == limit) {
            m_bOver = true;
            break;
        }
        const QString hash = KeyHash(post.m_strId);
        if (m_seen.contains(hash)) {
            m_bOver = true;
            break;
        }
        // A page that repeats what an earlier page of this walk gave.
        if (m_taken.contains(hash))
            continue;
        m_taken.insert(hash);
        post.m_strPoint = hash;
        m_posts.push_back(std::move(post));
    }
    if (m_seen.isEmpty() || m_posts.size() == before || m_posts.size() == limit)
        m_bOver = true;
    return !m_bOver;
}

std::vector<CPost> CFeedWalk::NewPosts() &&
{
    std::reverse(m_posts.begin(), m_posts.end());
    QString keys;
    for (CPost &post : m_posts) {
        keys.prepend(post.m_strPoint);
        post.m_strPoint = (keys + m_strSeen).left(SeenKeysKept * HashLength);
    }
    return std::move(m_posts);
}
