// SPDX-License-Identifier: MIT
#include "Surrogates.h"
#include "service/Json.h"
#include "service/bluesky/FeedReader.h"
#include "service/bluesky/FeedWalk.h"

#include <QSet>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

// The band draws one line: no line break, no NUL, no half of a pair; every post has its key.
void CheckPosts(const std::vector<CPost> &posts)
{
    if (posts.size() > MaxItemsPerXrpcAnswer)
        std::abort();
    for (const CPost &post : posts) {
        for (const QString *text : { &post.m_strText, &post.m_strName }) {
            if (text->contains(u'\r') || text->contains(u'\n') || text->contains(QChar(0))
                || HasBrokenSurrogate(*text))
                std::abort();
        }
        if (post.m_strId.isEmpty() || (post.m_bHasSender && post.m_strSenderId.isEmpty()))
            std::abort();
    }
}

} // namespace

// The input is read as each kind of answer; a timeline page is then walked as a first poll and
// again from the point it left.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string_view body(reinterpret_cast<const char *>(data), size);
    const std::optional<QJsonDocument> document = ParseJson(body);
    if (!document || !document->isObject())
        return 0;
    const QJsonObject answer = document->object();
    CheckPosts(ReadPostsAnswer(answer).m_posts);
    CheckPosts(ReadMentionPage(answer).m_posts);
    if (const std::optional<CListItems> lists = ReadListsAnswer(answer)) {
        if (std::size_t(lists->size()) > MaxItemsPerXrpcAnswer)
            std::abort();
    }

    const CFeedPage page = ReadFeedPage(answer);
    CheckPosts(page.m_posts);
    CFeedWalk first { QString() };
    first.Take(page.m_posts);
    const std::vector<CPost> shown = std::move(first).NewPosts();
    if (shown.size() > std::size_t(FirstPageSize))
        std::abort();
    QSet<QString> keys;
    for (const CPost &post : shown) {
        if (post.m_strPoint.isEmpty() || post.m_strPoint.size() > SeenKeysKept * 8
            || keys.contains(post.m_strId))
            std::abort();
        keys.insert(post.m_strId);
    }
    // Each post once: from the point after the last one the same page holds nothing new.
    if (!shown.empty()) {
        CFeedWalk again(shown.back().m_strPoint);
        again.Take(page.m_posts);
        if (!std::move(again).NewPosts().empty())
            std::abort();
    }
    return 0;
}
