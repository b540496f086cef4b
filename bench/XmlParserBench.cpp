// SPDX-License-Identifier: MIT
// Parses the same 200-status timeline with the reader and with pugixml, in one run, so the
// ratio between them is taken on one machine at one time.
#include "Rounds.h"
#include "service/twitter/XmlParser.h"

#include <QString>

#include <pugixml.hpp>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Builds one synthetic timeline in memory and times two parsers over the same bytes. The tables
// below are cycled by index to fill each status, so every run produces an identical document and
// needs no network or input file. Before any timing, one parse through CXmlParser must find all
// 200 statuses; after that both parsers run in alternating rounds and the medians are printed with
// their ratio. Both parse lambdas add to a shared counter, which ties their results to the exit
// code, and a failed load aborts.
const char *const kTexts[] = {
    "Morning run done, 10km in the rain. Coffee next &amp; then the train.",
    "@kestrel_k did you see the lunar eclipse last night? http://example.com/p/8fj2",
    "今日は駅前の喫茶店で仕事。&lt;3 コーヒーがおいしい",
    "RT @newsdesk: City council votes 7-2 to extend the bike lane on Main St &quot;by spring&quot;",
    "Reading about lock-free queues again. Still not sure I trust my own code.",
    "雨が止んだので散歩してきます &#12354;",
    "Anyone have a spare ticket for Saturday? #concert",
    "New blog post: what I learned from rewriting our build scripts http://example.com/b/42",
};

// The anchor markup is escaped so that it stays character data inside source; written as raw tags
// it would become child elements and change the shape of the tree being parsed.
const char *const kSources[] = {
    "web",
    "&lt;a href=&quot;http://example.com/client&quot; rel=&quot;nofollow&quot;&gt;DeskClient&lt;/a&gt;",
    "&lt;a href=&quot;http://example.org/mobile&quot; rel=&quot;nofollow&quot;&gt;Mobile Web&lt;/a&gt;",
};

// Each pair is the display name, then the screen name. The index i % 6 also picks the user id, so
// a sender keeps one id: status 7 gives index 1, Kenji Sato, with id 1401881 + 3571 = 1405452.
const char *const kNames[][2] = {
    {"Mara Lindqvist", "maral"},        {"Kenji Sato", "kenji_s"},
    {"Ana Ribeiro", "anaribeiro"},      {"佐藤 花子", "hanako_s"},
    {"Tom Okafor", "tomokafor"},        {"Lena Vogel", "lenav"},
};

// A home timeline as the service answered it in XML: newest first, each status with its sender.
std::string MakeTimeline(int statuses)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<statuses type=\"array\">\n";
    char buffer[4096];
    for (int i = 0; i < statuses; ++i) {
        // Ids fall by 7919 per status, from 22733012345 at i = 0 to 22731436464 at i = 199. The LL
        // suffixes keep the arithmetic in 64 bits, as these values exceed a 32-bit int.
        const long long id = 22733012345LL - i * 7919LL;
        const auto &name = kNames[i % 6];
        const int userId = 1401881 + (i % 6) * 3571;
        // One status in five, starting with the first, fills the three in_reply_to elements; the
        // others leave them empty, so both forms are parsed.
        const bool reply = i % 5 == 0;
        // The strings go in unescaped, so table entries must already be valid XML text. The moduli
        // 8, 3 and 6 repeat the table sizes and must change with them. A status longer than the
        // buffer would be cut short and lose its closing tags.
        std::snprintf(
            buffer, sizeof buffer,
            "<status>\n"
            "  <created_at>Wed Sep 01 %02d:%02d:%02d +0000 2010</created_at>\n"
            "  <id>%lld</id>\n"
            "  <text>%s</text>\n"
            "  <source>%s</source>\n"
            "  <truncated>false</truncated>\n"
            "  <in_reply_to_status_id>%s</in_reply_to_status_id>\n"
            "  <in_reply_to_user_id>%s</in_reply_to_user_id>\n"
            "  <favorited>false</favorited>\n"
            "  <in_reply_to_screen_name>%s</in_reply_to_screen_name>\n"
            "  <retweet_count></retweet_count>\n"
            "  <retweeted>false</retweeted>\n"
            "  <user>\n"
            "    <id>%d</id>\n"
            "    <name>%s</name>\n"
            "    <screen_name>%s</screen_name>\n"
            "    <location>Somewhere, Earth</location>\n"
            "    <description>Writes code, drinks tea, takes the long way home.</description>\n"
            "    <profile_image_url>http://a%d.example.com/profile_images/%d/avatar_normal.png"
            "</profile_image_url>\n"
            "    <url>http://example.com/~%s</url>\n"
            "    <protected>false</protected>\n"
            "    <followers_count>%d</followers_count>\n"
            "    <profile_background_color>C0DEED</profile_background_color>\n"
            "    <profile_text_color>333333</profile_text_color>\n"
            "    <profile_link_color>0084B4</profile_link_color>\n"
            "    <profile_sidebar_fill_color>DDEEF6</profile_sidebar_fill_color>\n"
            "    <profile_sidebar_border_color>C0DEED</profile_sidebar_border_color>\n"
            "    <friends_count>%d</friends_count>\n"
            "    <created_at>Tue Mar 13 08:17:20 +0000 2007</created_at>\n"
            "    <favourites_count>12</favourites_count>\n"
            "    <utc_offset>32400</utc_offset>\n"
            "    <time_zone>Tokyo</time_zone>\n"
            "    <profile_background_image_url>http://s.example.com/images/themes/theme1/bg.png"
            "</profile_background_image_url>\n"
            "    <profile_background_tile>false</profile_background_tile>\n"
            "    <profile_use_background_image>true</profile_use_background_image>\n"
            "    <notifications>false</notifications>\n"
            "    <geo_enabled>false</geo_enabled>\n"
            "    <verified>false</verified>\n"
            "    <following>true</following>\n"
            "    <statuses_count>%d</statuses_count>\n"
            "    <lang>en</lang>\n"
            "    <contributors_enabled>false</contributors_enabled>\n"
            "    <follow_request_sent>false</follow_request_sent>\n"
            "    <listed_count>%d</listed_count>\n"
            "    <show_all_inline_media>false</show_all_inline_media>\n"
            "  </user>\n"
            "  <geo/>\n"
            "  <coordinates/>\n"
            "  <place/>\n"
            "  <contributors/>\n"
            "</status>\n",
            (i / 60) % 24, i % 60, (i * 7) % 60, id, kTexts[i % 8], kSources[i % 3],
            reply ? "22732999999" : "", reply ? "1405142" : "", reply ? "kestrel_k" : "", userId,
            name[0], name[1], i % 4, userId, name[1], 100 + i * 13, 50 + i * 3, 2000 + i * 31,
            i % 40);
        xml += buffer;
    }
    xml += "</statuses>\n";
    return xml;
}

} // namespace

int main()
{
    const std::string document = MakeTimeline(200);

    // The reader gets the body as its callers give it: UTF-8 bytes turned into UTF-16.
    std::size_t sink = 0;
    // The conversion to UTF-16 happens inside the lambda, so its cost counts towards this parser's
    // time.
    const auto parseOurs = [&] {
        CXmlParser root;
        if (!root.Load(QString::fromUtf8(document.data(), qsizetype(document.size()))))
            std::abort();
        sink += root.FindChild(QStringLiteral("statuses"))->m_children.GetCount();
    };
    // load_buffer parses a private copy, leaving the document intact for the next round. By
    // default pugixml keeps no node for the XML declaration, so the first child is statuses.
    const auto parsePugixml = [&] {
        pugi::xml_document doc;
        if (!doc.load_buffer(document.data(), document.size()))
            std::abort();
        sink += doc.first_child().first_child() ? 1 : 0;
    };

    parseOurs();
    // This holds only while exactly one parse has run, since each further one adds another 200.
    if (sink != 200)
        std::abort();

    // Interleaved rounds, so a change in machine load touches both alike.
    std::vector<double> ours;
    std::vector<double> pugixml;
    // These two results are dropped: they warm up both parsers before the rounds that count.
    MeasureRound(parseOurs, 0.2);
    MeasureRound(parsePugixml, 0.2);
    // An odd number of rounds gives the median a single middle value, so one disturbed round
    // hardly moves it.
    for (int round = 0; round < 7; ++round) {
        ours.push_back(MeasureRound(parseOurs, 0.3));
        pugixml.push_back(MeasureRound(parsePugixml, 0.3));
    }
    const double oursPerSecond = Median(ours);
    const double pugixmlPerSecond = Median(pugixml);

    std::printf("xml_parse_docs_per_s: %.0f docs/s\n", oursPerSecond);
    std::printf("xml_pugixml_docs_per_s: %.0f docs/s\n", pugixmlPerSecond);
    // Above 1 means CXmlParser is faster: 500 against 1000 docs/s prints 0.50.
    std::printf("xml_ratio_to_pugixml: %.2f x\n", oursPerSecond / pugixmlPerSecond);
    return sink == 0 ? 1 : 0;
}
