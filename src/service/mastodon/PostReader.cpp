// SPDX-License-Identifier: MIT
#include "service/mastodon/PostReader.h"

#include "platform/Texts.h"
#include "service/PostText.h"
#include "service/mastodon/HtmlText.h"
#include "service/Json.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

#include <algorithm>
#include <utility>

namespace {

// Turns JSON answer bodies into posts and list entries, and puts posts in order by id. ReadPage
// walks an answer's array for both page readers; they differ only in the function it calls on each
// element, which returns nothing for an element to pass over. Statuses and mentions both end up in
// ReadStatus, so a post looks the same whichever way it came. The functions share no state, and
// NewerPosts is a separate step a caller runs on the finished page.
QString Field(const QJsonObject &object, QLatin1String name)
{
    // A missing name, a null and a value of another type all read as an empty string, so callers
    // need test only for that.
    return object.value(name).toString();
}

// Ids are strings in the API, but a few servers have sent numbers.
QString IdField(const QJsonObject &object)
{
    const QJsonValue id = object.value(QLatin1String("id"));
    // Goes through an integer so that a long id keeps all its digits: 109876543210987654 formatted
    // as a double would become 1.09877e+17.
    if (id.isDouble())
        return QString::number(id.toInteger());
    return id.toString();
}

QString AttachmentPlaceholder(const QString &type)
{
    if (type == QLatin1String("image"))
        return LoadText(TextId::ImagePlaceholder);
    if (type == QLatin1String("video") || type == QLatin1String("gifv"))
        return LoadText(TextId::VideoPlaceholder);
    if (type == QLatin1String("audio"))
        return LoadText(TextId::AudioPlaceholder);
    // Also reached when the type is missing or unknown, so every attachment yields some text.
    return LoadText(TextId::AttachmentPlaceholder);
}

// What a status without text shows: its attachments' descriptions, else what they are.
QString AttachmentsText(const QJsonArray &attachments)
{
    // Both lists are gathered in one pass, but one description is enough to drop all placeholders:
    // of two images with only one described, just that description is shown. Without attachments
    // the result is empty.
    QStringList descriptions;
    QStringList placeholders;
    for (const QJsonValue &value : attachments) {
        const QJsonObject attachment = value.toObject();
        const QString description = Field(attachment, QLatin1String("description")).trimmed();
        if (!description.isEmpty())
            descriptions << description;
        placeholders << AttachmentPlaceholder(Field(attachment, QLatin1String("type")));
    }
    return (descriptions.isEmpty() ? placeholders : descriptions).join(u' ');
}

// The band's text of the status shown (the boosted one of a boost).
QString StatusText(const QJsonObject &status)
{
    // A content warning stands in for the content: nothing of what it hides is shown.
    const QString spoiler = Field(status, QLatin1String("spoiler_text")).trimmed();
    if (!spoiler.isEmpty())
        return FlattenPostText(LoadText(TextId::ContentWarning).arg(spoiler));
    QString text = HtmlToText(Field(status, QLatin1String("content")));
    if (text.trimmed().isEmpty())
        text = AttachmentsText(status.value(QLatin1String("media_attachments")).toArray());
    return FlattenPostText(std::move(text));
}

// A status as the band shows it; nothing when it has no id, as nothing could keep it from
// coming back at every poll.
std::optional<CPost> ReadStatus(const QJsonObject &status)
{
    CPost post;
    post.m_strId = IdField(status);
    if (post.m_strId.isEmpty())
        return std::nullopt;
    // The default for a timeline; ReadMentionPage replaces it with the notification's id.
    post.m_strPoint = post.m_strId;
    // A null or absent reblog becomes an empty object, which is how an ordinary status is told
    // from a boost below.
    const QJsonObject reblog = status.value(QLatin1String("reblog")).toObject();
    const QJsonObject &shown = reblog.isEmpty() ? status : reblog;
    const QJsonValue author = shown.value(QLatin1String("account"));
    if (author.isObject()) {
        const QJsonObject account = author.toObject();
        post.m_bHasSender = true;
        post.m_strName = Field(account, QLatin1String("acct"));
        post.m_strSenderId = IdField(account);
        post.m_strIconUrl = Field(account, QLatin1String("avatar_static"));
        if (post.m_strIconUrl.isEmpty())
            post.m_strIconUrl = Field(account, QLatin1String("avatar"));
    }
    if (!reblog.isEmpty()) {
        // Has to follow the block above: the name set there is the boosted author's, and it is
        // combined here with the account that boosted.
        const QString booster
            = Field(status.value(QLatin1String("account")).toObject(), QLatin1String("acct"));
        post.m_strName = SharedPostName(post.m_strName, booster);
    }
    post.m_strText = StatusText(shown);
    // uri is the ActivityPub id; most servers serve the page there too, where url is missing.
    post.m_strWebUrl = WebAddress(Field(shown, QLatin1String("url")));
    if (post.m_strWebUrl.isEmpty())
        post.m_strWebUrl = WebAddress(Field(shown, QLatin1String("uri")));
    return post;
}

// The answer's array, or the problem that it is none.
std::optional<QJsonArray> ReadArray(std::string_view body, QString &problem)
{
    const std::optional<QJsonDocument> document = ParseJson(body);
    if (!document) {
        problem = QStringLiteral("no posts: the answer is no JSON");
        return std::nullopt;
    }
    if (document->isArray())
        return document->array();
    // Server text of any length goes into a one-line problem: simplified() folds its line breaks,
    // and the cut keeps 200 characters at most.
    const QString error = JsonError(body).simplified().left(200);
    problem = error.isEmpty() ? QStringLiteral("no posts: the answer is no array")
                              : QStringLiteral("no posts, error: ") + error;
    return std::nullopt;
}

// read takes a QJsonObject and returns an optional CPost. A problem found by ReadArray goes
// straight into the page, which then has no posts.
template <typename Read>
CPostPage ReadPage(std::string_view body, Read read)
{
    CPostPage page;
    const std::optional<QJsonArray> array = ReadArray(body, page.m_strProblem);
    if (!array)
        return page;
    for (const QJsonValue &value : *array) {
        // Counts posts kept, not elements seen, so passed-over elements use up none of the limit.
        // As the newest come first, what is cut off is the oldest.
        if (page.m_posts.size() == MaxPostsPerJsonAnswer)
            break;
        if (std::optional<CPost> post = read(value.toObject()))
            page.m_posts.push_back(std::move(*post));
    }
    // Answers come newest first.
    std::reverse(page.m_posts.begin(), page.m_posts.end());
    return page;
}

} // namespace

CPostPage ReadStatusPage(std::string_view body)
{
    return ReadPage(body, ReadStatus);
}

CPostPage ReadMentionPage(std::string_view body)
{
    return ReadPage(body, [](const QJsonObject &notification) -> std::optional<CPost> {
        const QJsonValue status = notification.value(QLatin1String("status"));
        if (Field(notification, QLatin1String("type")) != QLatin1String("mention")
            || !status.isObject())
            return std::nullopt;
        const QString id = IdField(notification);
        std::optional<CPost> post = ReadStatus(status.toObject());
        if (id.isEmpty() || !post)
            return std::nullopt;
        // Only the point changes; m_strId stays the status's own. Notification 34 about status 110
        // gives id 110 and point 34, and 34 is what the next request has to send.
        post->m_strPoint = id;
        return post;
    });
}

std::optional<CListItems> ReadListPage(std::string_view body)
{
    const std::optional<QJsonDocument> document = ParseJson(body);
    if (!document || !document->isArray())
        return std::nullopt;
    CListItems lists;
    for (const QJsonValue &value : document->array()) {
        if (lists.size() == MaxJsonLists)
            break;
        const QJsonObject list = value.toObject();
        const QString id = IdField(list);
        const QString title = Field(list, QLatin1String("title"));
        // A list without a title is still kept, with an empty name; one without an id could not be
        // requested.
        if (!id.isEmpty())
            lists.append({ title, id });
    }
    return lists;
}

int ComparePostIds(const QString &a, const QString &b)
{
    // Length decides first because text order alone would put "100" before "99". Leading zeros
    // count as length, so ids are not read as numbers here.
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b);
}

std::vector<CPost> NewerPosts(std::vector<CPost> posts, const QString &point)
{
    // The loop below compares each post with the last one kept, so it needs ascending order:
    // unsorted, 105 followed by 103 would lose 103. Being stable, the sort leaves the first of two
    // equal points in front, and that one is kept.
    std::stable_sort(posts.begin(), posts.end(), [](const CPost &a, const CPost &b) {
        return ComparePostIds(a.m_strPoint, b.m_strPoint) < 0;
    });
    std::vector<CPost> newer;
    newer.reserve(posts.size());
    QString last = point;
    for (CPost &post : posts) {
        // With point 100 and posts 99, 101, 101, 103, this drops 99 and the second 101.
        if (!last.isEmpty() && ComparePostIds(post.m_strPoint, last) <= 0)
            continue;
        // Copied before the move below, which leaves the post's strings unspecified.
        last = post.m_strPoint;
        newer.push_back(std::move(post));
    }
    return newer;
}
