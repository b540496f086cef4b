// SPDX-License-Identifier: MIT
#pragma once

#include <QList>
#include <QMap>
#include <QString>

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One timeline an account offers.
struct CTimeline
{
    enum class Kind {
        Home,
        Mentions,
        List,
    };
    Kind m_nKind = Kind::Home;
    // Only for a list: the id the server gave it.
    QString m_strListId;
};

// One post as the band needs it.
struct CPost
{
    QString m_strId;
    // Plain text, decoded for the band.
    QString m_strText;
    // False when the post carries no sender; the name, sender id and icon URL are then empty.
    bool m_bHasSender = false;
    QString m_strName;
    // Keys the sender's icon in the icon cache.
    QString m_strSenderId;
    QString m_strIconUrl;
    // The timeline's point once this post and the ones before it are shown.
    QString m_strPoint;
    // The post's page for a browser: an http or https address, or empty when none is known.
    QString m_strWebUrl;
};

// What a timeline holds beyond a point.
struct CNewPosts
{
    // What was asked, for the log: a path at most, never a query, token or secret.
    QString m_strRequest;
    // False when no answer arrived.
    bool m_bAnswered = false;
    // Oldest first, each one newer than the point asked with.
    std::vector<CPost> m_posts;
    // Why the answer was not read whole or held no posts, for the log; empty otherwise.
    QString m_strProblem;
    // The server no longer takes the account's token: nothing can be polled until the account is
    // authorized again.
    bool m_bUnauthorized = false;
    // Calendar seconds before which the server wants no further request; 0 when it set no limit.
    std::int64_t m_nWaitUntil = 0;
};

// One of the account's lists.
struct CListItem
{
    QString m_strName;
    QString m_strId;
};
using CListItems = QList<CListItem>;

// The signed-in account: its name and the secret pair the server issued for it.
struct CAccount
{
    QString m_strName;
    QString m_strToken;
    QString m_strTokenSecret;
};

// The first step of an authorization.
struct CAuthorizationStart
{
    // The page the user opens in the browser; empty when the server refused.
    QString m_strUrl;
    // When the code comes back by itself to the redirect the start was asked with: the page that
    // shows a code to type instead, for a browser that cannot reach the redirect. Empty when
    // m_strUrl itself leads to a PIN or code to type.
    QString m_strTypedCodeUrl;
    // What the redirect must carry back as its state to be taken.
    QString m_strRedirectState;
    // Whatever the finish step needs of this start; only the service that made it reads it.
    QMap<QString, QString> m_state;
    // The server's words as it sent them, when it refused.
    std::string m_strRefusal;
};

// How the code of an authorization reached the program.
enum class CodeArrival
{
    // The user typed what the server's page showed.
    Typed,
    // The browser brought it to the redirect.
    Redirected,
};

// The last step of an authorization.
struct CAuthorizationEnd
{
    // The token pair is empty when the server refused.
    CAccount m_account;
    // The server's words as it sent them, when it refused; may be empty then too.
    std::string m_strRefusal;
};

// What the program asks of a server, whatever protocol it speaks. An instance belongs to the
// thread that uses it. Every call goes on the network and ends soon once stop is set; "nothing"
// means no answer arrived.
class CService
{
public:
    virtual ~CService() = default;

    // What timeline holds newer than point; an empty point asks for its latest posts. point is
    // opaque: only the service that gave it reads it.
    virtual CNewPosts FetchNewPosts(
        const std::atomic<bool> &stop, const CTimeline &timeline, const QString &point)
        = 0;

    // The account's lists, in the server's order.
    virtual std::optional<CListItems> FetchLists(const std::atomic<bool> &stop) = 0;

    // redirectUri is where the browser may bring the code back by itself (a loopback address);
    // empty when the user has to type it. A server that only shows a PIN ignores it.
    virtual std::optional<CAuthorizationStart> BeginAuthorization(
        const std::atomic<bool> &stop, const QString &redirectUri)
        = 0;
    // code is what came back after the user opened start's page, the way arrival says.
    virtual std::optional<CAuthorizationEnd> FinishAuthorization(const std::atomic<bool> &stop,
        const CAuthorizationStart &start, const QString &code, CodeArrival arrival)
        = 0;

    // Ends the account's authorization on the server, so its token is good for nothing any more;
    // false when that could not be seen to happen.
    virtual bool ForgetAccount(const std::atomic<bool> &stop) = 0;

    // The account as the server renewed it during the calls so far, for a server whose session
    // tokens rotate; nothing while the account is the one the service was made with. The caller
    // stores it at once: the pair it replaced may already be refused.
    virtual std::optional<CAccount> RenewedAccount() const { return std::nullopt; }
};
