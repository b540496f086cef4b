// SPDX-License-Identifier: MIT
// Reads a 40-status home answer of a Mastodon-API server, as the poller reads each one: JSON to
// the band's posts, HTML to text.
#include "Rounds.h"
#include "service/mastodon/PostReader.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// JSON string content holding HTML, so attribute quotes carry a backslash that the parser removes.
// The four cover entities, a mention and a link with hidden spans, two paragraphs with an emoji
// shortcode, and a line break with a hashtag.
const char *const kContents[] = {
    "<p>Morning run done, 10km in the rain. Coffee next &amp; then the train.</p>",
    "<p><span class=\\\"h-card\\\" translate=\\\"no\\\"><a href=\\\"https://social.example/@kestrel\\\" "
    "class=\\\"u-url mention\\\">@<span>kestrel</span></a></span> did you see the eclipse? "
    "<a href=\\\"https://example.com/photos/2026/eclipse/full-resolution\\\" target=\\\"_blank\\\" "
    "rel=\\\"nofollow noopener noreferrer\\\" translate=\\\"no\\\"><span class=\\\"invisible\\\">"
    "https://</span><span class=\\\"ellipsis\\\">example.com/photos/2026/eclip</span><span "
    "class=\\\"invisible\\\">se/full-resolution</span></a></p>",
    "<p>今日は駅前の喫茶店で仕事。&lt;3 コーヒーがおいしい :coffee:</p><p>午後は雨らしい</p>",
    "<p>Reading about lock-free queues again.<br />Still not sure I trust my own code. <a "
    "href=\\\"https://social.example/tags/cpp\\\" class=\\\"mention hashtag\\\" rel=\\\"tag\\\">"
    "#<span>cpp</span></a></p>",
};

// Pairs of id and acct, two of the six with a host part as accounts from another server have.
// Account picks one by i % 6, so a change in their number must be made there too.
const char *const kAccounts[][2] = {
    { "101", "maral" },        { "102", "kenji_s@other.example" }, { "103", "anaribeiro" },
    { "104", "hanako_s" },     { "105", "tomokafor@gts.example" }, { "106", "lenav" },
};

// The display name and the counts follow i itself, so an account that comes up again keeps its id
// and acct but not these: 0 and 6 are both maral, as Someone 0 and Someone 6.
std::string Account(int i)
{
    const auto &account = kAccounts[i % 6];
    char buffer[2048];
    std::snprintf(buffer, sizeof buffer,
        "{\"id\":\"%s\",\"username\":\"%s\",\"acct\":\"%s\",\"display_name\":\"Someone %d\","
        "\"locked\":false,\"bot\":false,\"discoverable\":true,\"group\":false,"
        "\"created_at\":\"2022-11-05T00:00:00.000Z\",\"note\":\"<p>Writes code, drinks tea.</p>\","
        "\"url\":\"https://social.example/@%s\",\"uri\":\"https://social.example/users/%s\","
        "\"avatar\":\"https://files.social.example/accounts/avatars/%s/original/a.png\","
        "\"avatar_static\":\"https://files.social.example/accounts/avatars/%s/original/a.png\","
        "\"header\":\"https://files.social.example/headers/original/missing.png\","
        "\"header_static\":\"https://files.social.example/headers/original/missing.png\","
        "\"followers_count\":%d,\"following_count\":%d,\"statuses_count\":%d,"
        "\"last_status_at\":\"2026-12-16\",\"emojis\":[],\"fields\":[]}",
        account[0], account[1], account[1], i, account[1], account[1], account[0], account[0],
        100 + i, 50 + i, 1000 + i);
    return buffer;
}

// A status as JSON. A non-empty inner must be a complete status object: it goes unquoted into
// reblog and leaves the outer content empty. With an empty inner, reblog is null.
std::string Status(long long id, int i, const std::string &inner)
{
    const bool warning = i % 7 == 3;
    // Statuses 5, 14, 23 and so on have an image and no text, so the reader has to make a post
    // from the attachment alone.
    const bool media = i % 9 == 5;
    // Has to hold a boost together with the whole status inside it. Anything longer would be cut
    // silently and leave broken JSON.
    char buffer[16384];
    std::snprintf(buffer, sizeof buffer,
        "{\"id\":\"%lld\",\"created_at\":\"2026-12-16T10:%02d:00.000Z\",\"in_reply_to_id\":null,"
        "\"in_reply_to_account_id\":null,\"sensitive\":%s,\"spoiler_text\":\"%s\","
        "\"visibility\":\"public\",\"language\":\"en\","
        "\"uri\":\"https://social.example/users/x/statuses/%lld\","
        "\"url\":\"https://social.example/@x/%lld\",\"replies_count\":%d,\"reblogs_count\":%d,"
        "\"favourites_count\":%d,\"edited_at\":null,\"favourited\":false,\"reblogged\":false,"
        "\"muted\":false,\"bookmarked\":false,\"content\":\"%s\",\"filtered\":[],"
        "\"reblog\":%s,\"application\":{\"name\":\"Web\",\"website\":null},\"account\":%s,"
        "\"media_attachments\":[%s],\"mentions\":[],\"tags\":[],"
        "\"emojis\":[{\"shortcode\":\"coffee\",\"url\":\"https://files.social.example/e/c.png\","
        "\"static_url\":\"https://files.social.example/e/c.png\",\"visible_in_picker\":true}],"
        "\"card\":null,\"poll\":null}",
        id, i % 60, warning ? "true" : "false", warning ? "spoilers ahead" : "", id, id, i % 4,
        i % 11, i % 23, inner.empty() && !media ? kContents[i % 4] : "",
        inner.empty() ? "null" : inner.c_str(), Account(i).c_str(),
        media ? "{\"id\":\"9001\",\"type\":\"image\",\"url\":\"https://files.social.example/m/1.jpg\","
                "\"preview_url\":\"https://files.social.example/m/1s.jpg\",\"remote_url\":null,"
                "\"meta\":{\"original\":{\"width\":640,\"height\":480}},"
                "\"description\":\"A cat on a mat\",\"blurhash\":\"UFGI5x\"}"
              : "");
    return buffer;
}

// A home answer as a server gives it: newest first, every fifth status a boost.
std::string MakeHomeAnswer(int statuses)
{
    std::string json = "[";
    for (int i = 0; i < statuses; ++i) {
        // Ids fall by 7919 a status, so the second is 112999999999992081. They need 64 bits, hence
        // the LL suffixes.
        const long long id = 113000000000000000LL - i * 7919LL;
        // The page's ids span only 39 * 7919 = 308841, so taking off 5000000 puts each boosted
        // status below all of them and no id occurs twice. With i + 1 the boosted status has
        // another account than the booster. Its own inner is empty, so boosts nest one deep.
        const std::string inner = i % 5 == 2 ? Status(id - 5000000, i + 1, std::string()) : "";
        if (i != 0)
            json += ',';
        // For an ordinary status inner is empty, which Status writes as a null reblog.
        json += Status(id, i, inner);
    }
    return json + "]";
}

} // namespace

int main()
{
    constexpr int Statuses = 40;
    const std::string answer = MakeHomeAnswer(Statuses);
    std::size_t sink = 0;
    // Adding up the posts keeps the result in use, so the compiler cannot drop the parsing.
    const auto parse = [&] { sink += ReadStatusPage(answer).m_posts.size(); };
    parse();
    // A boost counts as one post, not two, so the 40 statuses must give exactly 40; a reader that
    // skips some would otherwise look faster.
    if (sink != Statuses)
        std::abort();

    // Lets caches and the allocator settle before the rounds that count.
    MeasureRound(parse, 0.2);
    std::vector<double> rounds;
    for (int round = 0; round < 7; ++round)
        rounds.push_back(MeasureRound(parse, 0.3));
    // The median is the fourth of the seven sorted rates, so a few disturbed rounds do not move
    // it. It is in pages per second: 1000 pages would print as 40000 statuses.
    std::printf("mastodon_parse_statuses_per_s: %.0f statuses/s\n", Median(rounds) * Statuses);
    return sink == 0 ? 1 : 0;
}
