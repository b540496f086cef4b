// SPDX-License-Identifier: MIT
#include "service/bluesky/FeedReader.h"

#include "platform/Texts.h"
#include "service/PostText.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QRegularExpression>
#include <QStringList>
#include <QUrl>

#include <utility>

namespace {

QString Field(const QJsonObject &object, QLatin1String name)
{
    return object.value(name).toString();
}

QJsonObject Object(const QJsonObject &object, QLatin1String name)
{
    return object.value(name).toObject();
}

// Handles are checked by the network, not by whatever server answers: the band still gets one
// line.
QString Handle(const QJsonObject &actor)
{
    return FlattenPostText(Field(actor, QLatin1String("handle")));
}

QString Type(const QJsonObject &object) { return Field(object, QLatin1String("$type")); }

// What an embed without text shows: the images' alt texts, else a placeholder for each thing
// it carries. A quoted record adds nothing: a quote post shows its own text only.
QString MediaText(const QJsonObject &embed)
{
    const QString type = Type(embed);
    if (type == QLatin1String("app.bsky.embed.recordWithMedia"))
        return MediaText(Object(embed, QLatin1String("media")));
    QStringList alts;
    QStringList placeholders;
    if (type == QLatin1String("app.bsky.embed.images")) {
        for (const QJsonValue &image : embed.value(QLatin1String("images")).toArray()) {
            const QString alt = Field(image.toObject(), QLatin1String("alt")).trimmed();
            if (!alt.isEmpty())
                alts << alt;
            placeholders << LoadText(TextId::ImagePlaceholder);
        }
    } else if (type == QLatin1String("app.bsky.embed.video")) {
        const QString alt = Field(embed, QLatin1String("alt")).trimmed();
        if (!alt.isEmpty())
            alts << alt;
        placeholders << LoadText(TextId::VideoPlaceholder);
    }
    return (alts.isEmpty() ? placeholders : alts).join(u' ');
}

// The band's text of a post's record: facets add nothing to one line.
QString RecordText(const QJsonObject &record)
{
    QString text = Field(record, QLatin1String("text"));
    if (text.trimmed().isEmpty())
        text = MediaText(Object(record, QLatin1String("embed")));
    return FlattenPostText(std::move(text));
}

// The post's page on the Bluesky web app, by its author's handle (the did while there is no
// good one) and the record key of its at:// URI; empty for anything but a post record.
QString PostPage(const QString &uri, const QJsonObject &author)
{
    const QStringList parts = uri.split(u'/');
    // at: "" did collection rkey
    if (parts.size() != 5 || parts[0] != QLatin1String("at:") || !parts[1].isEmpty()
        || parts[3] != QLatin1String("app.bsky.feed.post") || parts[4].isEmpty())
        return QString();
    // A handle is a domain name; for anything else, or the mark of a handle that failed its
    // verification, the repository's did in the URI stands in.
    static const QRegularExpression domain(QStringLiteral(
        "^[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?(\\.[A-Za-z0-9]([A-Za-z0-9-]*[A-Za-z0-9])?)+$"));
    QString actor = Field(author, QLatin1String("handle"));
    if (!domain.match(actor).hasMatch() || actor == QLatin1String("handle.invalid"))
        actor = parts[2];
    QUrl page(QStringLiteral("https://bsky.app"));
    page.setPath(QStringLiteral("/profile/%1/post/%2").arg(actor, parts[4]), QUrl::DecodedMode);
    return WebAddress(page.toString(QUrl::FullyEncoded));
}

// A post view (or a notification, which has the same uri, author and record) as the band shows
// it, keyed by its URI; nothing without one, as nothing could keep it from coming back.
std::optional<CPost> ReadPost(const QJsonObject &view)
{
    CPost post;
    post.m_strId = Field(view, QLatin1String("uri"));
    if (post.m_strId.isEmpty())
        return std::nullopt;
    const QJsonObject author = Object(view, QLatin1String("author"));
    post.m_strSenderId = Field(author, QLatin1String("did"));
    // The icon cache keys on the sender id: a post without one shows no sender.
    if (!post.m_strSenderId.isEmpty()) {
        post.m_bHasSender = true;
        post.m_strName = Handle(author);
        post.m_strIconUrl = Field(author, QLatin1String("avatar"));
    }
    post.m_strText = RecordText(Object(view, QLatin1String("record")));
    post.m_strWebUrl = PostPage(post.m_strId, author);
    return post;
}

// A feed item: the post itself, or its repost by someone the account follows.
std::optional<CPost> ReadFeedItem(const QJsonObject &item)
{
    std::optional<CPost> post = ReadPost(Object(item, QLatin1String("post")));
    const QJsonObject reason = Object(item, QLatin1String("reason"));
    if (!post || Type(reason) != QLatin1String("app.bsky.feed.defs#reasonRepost"))
        return post;
    const QJsonObject by = Object(reason, QLatin1String("by"));
    // The repost record's own URI where the server gives it; else who reposted and when, which
    // tells two reposts apart as well.
    QString repost = Field(reason, QLatin1String("uri"));
    if (repost.isEmpty())
        repost = Field(by, QLatin1String("did")) + u' ' + Field(reason, QLatin1String("indexedAt"));
    if (repost.trimmed().isEmpty())
        return std::nullopt;
    post->m_strId += u' ';
    post->m_strId += repost;
    post->m_strName = SharedPostName(post->m_strName, Handle(by));
    return post;
}

template <typename Read>
CFeedPage ReadItems(const QJsonObject &answer, QLatin1String name, Read read)
{
    CFeedPage page;
    const QJsonValue items = answer.value(name);
    if (!items.isArray()) {
        page.m_strProblem = QStringLiteral("no posts: the answer has no list of ") + name;
        return page;
    }
    for (const QJsonValue &value : items.toArray()) {
        if (page.m_posts.size() == MaxItemsPerXrpcAnswer)
            break;
        if (std::optional<CPost> post = read(value.toObject()))
            page.m_posts.push_back(std::move(*post));
    }
    page.m_strCursor = Field(answer, QLatin1String("cursor"));
    return page;
}

} // namespace

CFeedPage ReadFeedPage(const QJsonObject &answer)
{
    return ReadItems(answer, QLatin1String("feed"), ReadFeedItem);
}

CFeedPage ReadPostsAnswer(const QJsonObject &answer)
{
    return ReadItems(answer, QLatin1String("posts"), ReadPost);
}

CFeedPage ReadMentionPage(const QJsonObject &answer)
{
    return ReadItems(answer, QLatin1String("notifications"),
        [](const QJsonObject &notification) -> std::optional<CPost> {
            const QString reason = Field(notification, QLatin1String("reason"));
            if (reason != QLatin1String("mention") && reason != QLatin1String("reply"))
                return std::nullopt;
            return ReadPost(notification);
        });
}

std::optional<CListItems> ReadListsAnswer(const QJsonObject &answer)
{
    const QJsonValue lists = answer.value(QLatin1String("lists"));
    if (!lists.isArray())
        return std::nullopt;
    CListItems items;
    for (const QJsonValue &value : lists.toArray()) {
        if (std::size_t(items.size()) == MaxItemsPerXrpcAnswer)
            break;
        const QJsonObject list = value.toObject();
        const QString uri = Field(list, QLatin1String("uri"));
        if (!uri.isEmpty())
            items.append({ Field(list, QLatin1String("name")), uri });
    }
    return items;
}
