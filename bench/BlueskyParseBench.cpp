// SPDX-License-Identifier: MIT
// Reads a 100-post getTimeline page of a Bluesky PDS as the poller reads each one: JSON to the
// band's posts. Also prints the memory the points of one poll at the cap take.
#include "Rounds.h"
#include "service/Json.h"
#include "service/bluesky/FeedReader.h"
#include "service/bluesky/FeedWalk.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// These are pasted as they stand between JSON quotes, so each must already be valid inside a JSON
// string: the doubled backslash leaves an escape that the parser turns into a line break, while a
// bare quote or newline would break the whole page.
const char *const kTexts[] = {
    "Morning run done, 10km in the rain. Coffee next & then the train.",
    "今日は駅前の喫茶店で仕事。コーヒーがおいしい ☕\\n午後は雨らしい",
    "Reading about lock-free queues again.\\nStill not sure I trust my own code. #cpp",
    "@kenji-t.bsky.social did you see the eclipse? example.com/photos/2026/eclipse",
};

// Six entries, to match the i % 6 in Author and Uri: one remainder picks both handle and DID, so a
// DID keeps the same handle all over the page.
const char *const kHandles[] = {
    "maral.bsky.social",
    "kenji-t.bsky.social",
    "anaribeiro.com",
    "hanako.bsky.social",
    "tomokafor.example.org",
    "lenav.bsky.social",
};

std::string Author(int i)
{
    // snprintf cuts what does not fit and the result is not checked, so a longer template needs a
    // larger buffer, or the JSON stops midway.
    char buffer[1024];
    std::snprintf(buffer, sizeof buffer,
        "{\"did\":\"did:plc:abcdefghijklmnopqrst%04d\",\"handle\":\"%s\","
        "\"displayName\":\"Someone %d\",\"avatar\":\"https://cdn.bsky.app/img/avatar/plain/"
        "did:plc:abcdefghijklmnopqrst%04d/bafkreigh2akiscaildcqabsyg3dfr6chu3fgpregiymsck7e7aqa"
        "4s52zy@jpeg\",\"associated\":{\"chat\":{\"allowIncoming\":\"following\"}},"
        "\"viewer\":{\"muted\":false,\"blockedBy\":false,\"following\":\"at://did:plc:me/"
        "app.bsky.graph.follow/"
        "3kabc%04d\"},\"labels\":[],\"createdAt\":\"2023-05-01T09:00:00.000Z\"}",
        i % 6, kHandles[i % 6], i, i % 6, i);
    return buffer;
}

// The record key falls as i grows, 3l00090000000 for 0 and 3l00089999999 for 1, so later items
// have lower keys. The DID follows i % 6 as in Author, so the URI belongs to the post's own
// author.
std::string Uri(int i)
{
    char buffer[128];
    std::snprintf(buffer, sizeof buffer,
        "at://did:plc:abcdefghijklmnopqrst%04d/app.bsky.feed.post/3l%011d", i % 6, 90000000 - i);
    return buffer;
}

std::string PostView(int i)
{
    // The two strides mix: post 3 has images, post 1 is a reply, and post 31 is both.
    const bool images = i % 7 == 3;
    const bool reply = i % 5 == 1;
    std::string embed;
    std::string view;
    // The image is described twice, as a blob inside the record and as a view beside it. Such a
    // post gets an empty text, so the reader also meets posts that are only a picture.
    if (images) {
        embed = ",\"embed\":{\"$type\":\"app.bsky.embed.images\",\"images\":[{\"alt\":\"A fox in "
                "the snow\",\"image\":{\"$type\":\"blob\",\"ref\":{\"$link\":\"bafkreiimg\"},"
                "\"mimeType\":\"image/jpeg\",\"size\":48213},\"aspectRatio\":{\"width\":1600,"
                "\"height\":1200}}]}";
        view = ",\"embed\":{\"$type\":\"app.bsky.embed.images#view\",\"images\":[{\"thumb\":"
               "\"https://cdn.bsky.app/img/feed_thumbnail/plain/did:plc:x/bafkreiimg@jpeg\","
               "\"fullsize\":\"https://cdn.bsky.app/img/feed_fullsize/plain/did:plc:x/"
               "bafkreiimg@jpeg\",\"alt\":\"A fox in the snow\",\"aspectRatio\":{\"width\":1600,"
               "\"height\":1200}}]}";
    }
    std::string replyRef;
    // Root and parent are one post, i + 1000, as in a reply to a thread's first post. That post is
    // a reply too, since 1000 is a multiple of 5, but only its URI is written here, so nothing
    // recurses.
    if (reply) {
        replyRef = ",\"reply\":{\"root\":{\"uri\":\"" + Uri(i + 1000)
            + "\",\"cid\":\"bafyreiroot\"},"
              "\"parent\":{\"uri\":\""
            + Uri(i + 1000) + "\",\"cid\":\"bafyreiroot\"}}";
    }
    // Must hold the author, both embed forms and the reply reference together.
    char buffer[8192];
    std::snprintf(buffer, sizeof buffer,
        "{\"uri\":\"%s\",\"cid\":\"bafyreib2rxk3rybk3aobmv5cjuql3bm2twh4jo5uxgf5kpqcsgz7soqew4\","
        "\"author\":%s,\"record\":{\"$type\":\"app.bsky.feed.post\",\"text\":\"%s\","
        "\"createdAt\":\"2026-12-16T10:%02d:00.000Z\",\"langs\":[\"en\"]%s%s},"
        "\"replyCount\":%d,\"repostCount\":%d,\"likeCount\":%d,\"quoteCount\":0,"
        "\"indexedAt\":\"2026-12-16T10:%02d:00.000Z\",\"viewer\":{\"threadMuted\":false},"
        "\"labels\":[]%s}",
        Uri(i).c_str(), Author(i).c_str(), images ? "" : kTexts[i % 4], i % 60, embed.c_str(),
        replyRef.c_str(), i % 4, i % 11, i % 23, i % 60, view.c_str());
    return buffer;
}

// A page as the AppView gives it: newest first, every sixth item a repost, every fifth a reply
// with its parent and root.
std::string MakeTimelinePage(int items)
{
    std::string json = "{\"feed\":[";
    for (int i = 0; i < items; ++i) {
        if (i != 0)
            json += ',';
        json += "{\"post\":" + PostView(i);
        // Here i leaves remainder 2 and i + 3 remainder 5, so the reposter's DID always differs
        // from the author's.
        if (i % 6 == 2) {
            json += ",\"reason\":{\"$type\":\"app.bsky.feed.defs#reasonRepost\",\"by\":"
                + Author(i + 3) + ",\"indexedAt\":\"2026-12-16T10:30:00.000Z\"}";
        }
        // The same test and offset as in PostView, so these full posts carry the URIs the record
        // refers to. The offset also keeps them apart from the page's own posts, numbered 0 to 99.
        if (i % 5 == 1) {
            json += ",\"reply\":{\"root\":" + PostView(i + 1000)
                + ",\"parent\":" + PostView(i + 1000) + "}";
        }
        json += '}';
    }
    return json + "],\"cursor\":\"MTczNDM0MzYwMDAwMDo6YmFmeXJlaQ\"}";
}

} // namespace

int main()
{
    constexpr int Posts = 100;
    const std::string answer = MakeTimelinePage(Posts);
    std::size_t sink = 0;
    const auto parse = [&] {
        const std::optional<QJsonDocument> document = ParseJson(answer);
        sink += ReadFeedPage(document->object()).m_posts.size();
    };
    parse();
    // One untimed pass must yield exactly 100 posts, reposts and replies counted once each;
    // otherwise the figure would describe a page only partly read.
    if (sink != Posts)
        std::abort();

    // Warm-up, its rate thrown away.
    MeasureRound(parse, 0.2);
    std::vector<double> rounds;
    for (int round = 0; round < 7; ++round)
        rounds.push_back(MeasureRound(parse, 0.3));
    std::printf("bluesky_parse_feed_posts_per_s: %.0f posts/s\n", Median(rounds) * Posts);

    // A poll at the cap over a full set of seen keys: each post carries its own point.
    QString full;
    // Eight characters a key, with no separator: 7 gives AAAAAA07. The digits start again after
    // 99, so the keys repeat; what counts here is the length.
    for (qsizetype i = 0; i < SeenKeysKept; ++i)
        full += QStringLiteral("AAAAAA%1").arg(i % 100, 2, 10, QLatin1Char('0'));
    CFeedWalk walk(full);
    walk.Take(ReadFeedPage(ParseJson(answer)->object()).m_posts);
    std::size_t pointBytes = 0;
    // Counts two bytes per UTF-16 unit of each post's point, without string headers or allocator
    // overhead. The walk is given up as an rvalue, so it must not be used afterwards.
    for (const CPost &post : std::move(walk).NewPosts())
        pointBytes += std::size_t(post.m_strPoint.size()) * sizeof(QChar);
    std::printf("bluesky_points_bytes_per_poll: %zu bytes\n", pointBytes);
    return sink == 0 ? 1 : 0;
}
