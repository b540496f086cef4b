# SPDX-License-Identifier: MIT
"""A Bluesky PDS with its AppView behind it: XRPC under /xrpc/, handles and DIDs, sessions by
password or app password with expiring JWTs, the following feed, list feeds, notifications,
profiles and avatars, rate limit headers."""

import base64
import hashlib
import hmac
import json
import secrets
import time

from .data import ACCOUNT, DEMO_PASSWORD
from .images import webp_image
from .mastodon import iso_time, json_body
from .server import JSON_TYPE

APP_PASSWORD = "k3dw-7pqa-2xnm-v9rt"
# Access tokens of the reference PDS last two hours; refresh tokens ninety days.
ACCESS_LIFETIME = 7200
REFRESH_LIFETIME = 90 * 86400
HANDLE_DOMAIN = "bsky.sim"
WEBP_AVATARS = {"kenji_t", "aoi_h"}

# Queries answer GET, procedures POST; anything else under /xrpc/ is not implemented.
QUERIES = ("com.atproto.identity.resolveHandle", "app.bsky.feed.getTimeline",
           "app.bsky.feed.getListFeed", "app.bsky.graph.getLists",
           "app.bsky.notification.listNotifications", "app.bsky.feed.getPosts",
           "app.bsky.actor.getProfile", "com.atproto.server.getSession")
PROCEDURES = ("com.atproto.server.createSession", "com.atproto.server.refreshSession",
              "com.atproto.server.deleteSession")
NOTIFICATION_REASONS = {"mention": "mention", "reply": "reply", "favourite": "like",
                        "like": "like", "follow": "follow", "reblog": "repost",
                        "repost": "repost", "quote": "quote"}


class XrpcError(Exception):
    def __init__(self, status, name, message):
        super().__init__(message)
        self.status, self.name, self.message = status, name, message


def invalid(message):
    return XrpcError(400, "InvalidRequest", message)


def b64url(data):
    return base64.urlsafe_b64encode(data).rstrip(b"=").decode("ascii")


def unb64url(text):
    return base64.urlsafe_b64decode(text + "=" * (-len(text) % 4))


def handle_of(user):
    return "%s.%s" % (user["screen_name"].replace("_", "-").lower(), HANDLE_DOMAIN)


def did_of(user):
    digest = hashlib.sha256(("did:" + user["id"]).encode()).digest()
    return "did:plc:" + base64.b32encode(digest).decode("ascii").lower()[:24]


def record_key(status_id):
    """A TID-like record key: base32-sortable, 13 characters."""
    alphabet = "234567abcdefghijklmnopqrstuvwxyz"
    number = int(hashlib.sha256(str(status_id).encode()).hexdigest()[:16], 16) >> 1
    key = ""
    for _ in range(13):
        key = alphabet[number & 31] + key
        number >>= 5
    return key


def cid_of(text):
    return "bafyrei" + base64.b32encode(hashlib.sha256(text.encode()).digest()).decode(
        "ascii").lower().rstrip("=")[:52]


class BlueskyFlavour:
    """Answers as a PDS does, proxying the app.bsky calls to its AppView."""

    NAME = "bluesky"
    VERSION_SEGMENT = ""
    CONTENT_TYPE = JSON_TYPE
    METHODS = ("GET", "POST")
    FAULTS = ("rate_limit",)
    ACCESS_SECRET = ""

    def __init__(self, store):
        self.store = store
        self.key = secrets.token_bytes(32)
        store.reset_hooks.append(self.lay_start_state)
        store.demo_variant = self.demo_variant
        self.lay_start_state()

    def api_base(self):
        return self.store.base_url

    def account(self):
        return self.store.users[ACCOUNT["id"]]

    def extra_info(self):
        account = self.account()
        return {"handle": handle_of(account), "did": did_of(account), "password": DEMO_PASSWORD,
                "app_password": APP_PASSWORD, "plc_directory": self.store.base_url,
                "session_lifetime": self.store.session_lifetime}

    # ---- start state -------------------------------------------------------------------------

    def lay_start_state(self):
        store = self.store
        with store.lock:
            store.session_lifetime = ACCESS_LIFETIME
            # jti of each live refresh token -> the scope it renews; a refresh or deleteSession
            # removes it.
            store.refresh_tokens = {}
            users = store.users_by_name
            home = [s for s in store.statuses if "home" in s["timelines"]]
            newest = max(s["created_at"] for s in home)
            old = min(home, key=lambda s: s["created_at"])
            seeds = [
                (users["kenji_t"], "", {"media": [
                    {"type": "image", "description": "Snow on the hills of Hokkaido"},
                    {"type": "image", "description": "A fox in the snow"}]}),
                (users["taro_s"], "Worth reading again", {"quote_of": old["id"]}),
                (users["sakura_dev"], "@%s 了解です！" % handle_of(self.account()),
                 {"reply_to": home[-1]["id"]}),
                (users["lin_c"], "Same second, first", {}),
                (users["emily_r"], "Same second, second", {}),
            ]
            for index, (user, text, extra) in enumerate(seeds):
                when = newest + 1 + index if index < 4 else newest + 4
                status = store.new_status(user, text, False, when, extra=extra)
                store.place(status, {"home"} | ({"mentions"} if "reply_to" in extra else set()))
            gone = store.new_status(users["yuki_m"], "消しました", False, newest + 5)
            gone["deleted"] = True
            reply = store.new_status(users["hanako_y"], "消えた投稿への返信", False, newest + 6,
                                     extra={"reply_to": gone["id"]})
            store.place(reply, {"home"})
            repost = store.new_status(users["taro_s"], "", False, newest + 7,
                                      extra={"reblog": old})
            store.place(repost, {"home"})
            for kind, screen in (("favourite", "hanako_y"), ("follow", "marco_p"),
                                 ("reblog", "yuki_m")):
                store.notify(kind, users[screen], None if kind == "follow" else old,
                             newest + 8)

    def demo_variant(self, user):
        """Now and then a repost of an older post, a picture with its alt text, or a reply to
        the account."""
        store = self.store
        with store.lock:
            older = [x for x in store.statuses if "home" in x["timelines"] and "reblog" not in x
                     and not x.get("deleted") and x["user"] is not user]
            own = [x for x in store.statuses if x["user"] is self.account()]
            choice = store.random.choice(("repost", "image", "reply"))
            if choice == "repost" and older:
                status = store.new_status(user, "", False,
                                          extra={"reblog": store.random.choice(older)})
                store.place(status, {"home"})
            elif choice == "reply" and own:
                status = store.new_status(user, "@%s 返信です" % handle_of(self.account()),
                                          False, extra={"reply_to": own[-1]["id"]})
                store.place(status, {"home", "mentions"})
            else:
                status = store.new_status(user, "", False, extra={"media": [
                    {"type": "image", "description": "夕焼けの空 / a sunset sky"}]})
                store.place(status, store.natural_timelines(user, ""))
        return status

    # ---- tokens ------------------------------------------------------------------------------

    def jwt(self, header, claims):
        head = b64url(json_body(header)) + "." + b64url(json_body(claims))
        signature = hmac.new(self.key, head.encode(), hashlib.sha256).digest()
        return head + "." + b64url(signature)

    def claims(self, token):
        """The token's header and claims when this server signed it, else None."""
        parts = token.split(".")
        if len(parts) != 3:
            return None
        head = parts[0] + "." + parts[1]
        expected = b64url(hmac.new(self.key, head.encode(), hashlib.sha256).digest())
        if not hmac.compare_digest(expected, parts[2]):
            return None
        try:
            return json.loads(unb64url(parts[0])), json.loads(unb64url(parts[1]))
        except ValueError:
            return None

    def new_session(self, did, scope):
        store = self.store
        now = int(time.time())
        audience = "did:web:" + store.base_url.split("//", 1)[1]
        jti = secrets.token_urlsafe(24)
        with store.lock:
            store.refresh_tokens[jti] = scope
            lifetime = store.session_lifetime
        access = self.jwt({"typ": "at+jwt", "alg": "HS256"},
                          {"scope": scope, "sub": did, "iat": now, "exp": now + lifetime,
                           "aud": audience, "jti": secrets.token_urlsafe(8)})
        refresh = self.jwt({"typ": "refresh+jwt", "alg": "HS256"},
                           {"scope": "com.atproto.refresh", "sub": did, "aud": audience,
                            "jti": jti, "iat": now, "exp": now + REFRESH_LIFETIME})
        return access, refresh

    def bearer(self, entry, kind):
        """The claims of the request's bearer token of that kind ("at+jwt" or "refresh+jwt")."""
        value = self.authorization(entry)
        if not value:
            raise XrpcError(401, "AuthenticationRequired", "Authentication Required")
        if not value.startswith("Bearer "):
            raise XrpcError(401, "AuthenticationRequired", "Unexpected authorization type")
        found = self.claims(value[7:].strip())
        if found is None or found[0].get("typ") != kind:
            raise XrpcError(401, "InvalidToken", "Bad token scope" if found else
                            "Token could not be verified")
        claims = found[1]
        if claims["exp"] <= time.time():
            raise XrpcError(400, "ExpiredToken", "Token has expired")
        if kind == "refresh+jwt":
            with self.store.lock:
                if claims["jti"] not in self.store.refresh_tokens:
                    raise XrpcError(400, "ExpiredToken", "Token has been revoked")
        return claims

    # ---- answers -----------------------------------------------------------------------------

    def fault_answer(self, fault):
        reset = int(time.time() + fault.get("seconds", 60))
        headers = self.rate_headers_for(self.store.rate_limit[0], 0, reset)
        return fault.get("status", 429), JSON_TYPE, json_body(
            {"error": "RateLimitExceeded", "message": "Rate Limit Exceeded"}), headers

    def rate_headers_for(self, limit, remaining, reset):
        return [("ratelimit-limit", str(limit)), ("ratelimit-remaining", str(remaining)),
                ("ratelimit-reset", str(reset)),
                ("ratelimit-policy", "%d;w=%d" % (limit, self.store.rate_limit[1]))]

    def count(self, key):
        store = self.store
        with store.lock:
            limit, period = store.rate_limit
            window = int(time.time() // period)
            seen, count = store.rate_windows.get(key, (window, 0))
            count = (count if seen == window else 0) + 1
            store.rate_windows[key] = (window, count)
        return count > limit, self.rate_headers_for(limit, max(0, limit - count),
                                                    int((window + 1) * period))

    def answer(self, path, uri, query, entry):
        method = entry["method"]
        if path.startswith("/did:plc:") and method == "GET":
            return self.did_document(path[1:])
        if path.startswith("/img/avatar/plain/") and method == "GET":
            return self.avatar(path)
        if not path.startswith("/xrpc/"):
            return 404, JSON_TYPE, json_body({"error": "NotFound", "message": "Not Found"})
        nsid = path[6:]
        # Counted per token as the PDS counts per account; requests without one share a count.
        limited, headers = self.count(self.authorization(entry))
        try:
            if limited:
                raise XrpcError(429, "RateLimitExceeded", "Rate Limit Exceeded")
            if nsid not in QUERIES + PROCEDURES:
                raise XrpcError(501, "MethodNotImplemented", "Method Not Implemented")
            wanted = "GET" if nsid in QUERIES else "POST"
            if method != wanted:
                raise invalid("Incorrect HTTP method (%s) expected %s" % (method, wanted))
            params = self.parameters(entry) if wanted == "POST" else self.query(entry)
            value = getattr(self, nsid.rsplit(".", 1)[1])(params, entry)
        except XrpcError as error:
            return error.status, JSON_TYPE, json_body(
                {"error": error.name, "message": error.message}), headers
        if value is None:
            return 200, JSON_TYPE, b"", headers
        return 200, JSON_TYPE, json_body(value), headers

    @staticmethod
    def authorization(entry):
        for name, value in entry["headers"]:
            if name.lower() == "authorization":
                return value
        return ""

    @staticmethod
    def query(entry):
        values = {}
        for name, value in entry["query_list"]:
            values.setdefault(name, []).append(value)
        return values

    @staticmethod
    def parameters(entry):
        if not entry["body"]:
            return {}
        kind = ""
        for name, value in entry["headers"]:
            if name.lower() == "content-type":
                kind = value.split(";")[0].strip().lower()
        if kind != "application/json":
            raise invalid("Wrong request encoding (Content-Type): %s" % (kind or "none"))
        try:
            value = json.loads(entry["body"])
        except ValueError:
            raise invalid("Request body is not valid JSON") from None
        if not isinstance(value, dict):
            raise invalid("Input must be an object")
        return value

    @staticmethod
    def one(params, name, required=True):
        values = params.get(name)
        if not values:
            if required:
                raise invalid('Params must have the property "%s"' % name)
            return None
        return values[0]

    def limit(self, params):
        text = self.one(params, "limit", False)
        if text is None:
            return 50
        if not text.lstrip("-").isdigit() or not 1 <= int(text) <= 100:
            raise invalid("Params/limit %s" % (
                "must be an integer" if not text.lstrip("-").isdigit() else
                "can not be greater than 100" if int(text) > 100 else
                "can not be less than 1"))
        return int(text)

    # ---- identity and sessions ---------------------------------------------------------------

    def user_by_actor(self, actor):
        with self.store.lock:
            for user in self.store.users.values():
                if user["screen_name"] and actor in (handle_of(user), did_of(user)):
                    return user
        return None

    def resolveHandle(self, params, entry):
        handle = self.one(params, "handle")
        if not valid_handle(handle):
            raise invalid("Params/handle must be a valid handle")
        user = self.user_by_actor(handle.lower())
        if user is None:
            # Older servers named this InvalidRequest; the lexicon's own name is newer.
            raise XrpcError(400, "HandleNotFound", "Unable to resolve handle")
        return {"did": did_of(user)}

    def did_document(self, did):
        user = self.user_by_actor(did)
        if user is None:
            return 404, JSON_TYPE, json_body({"message": "DID not registered: " + did})
        return 200, JSON_TYPE, json_body({
            "@context": ["https://www.w3.org/ns/did/v1", "https://w3id.org/security/multikey/v1",
                         "https://w3id.org/security/suites/secp256k1-2019/v1"],
            "id": did, "alsoKnownAs": ["at://" + handle_of(user)],
            "verificationMethod": [{"id": did + "#atproto", "type": "Multikey",
                                    "controller": did,
                                    "publicKeyMultibase": "zQ3sh" + cid_of(did)[7:51]}],
            "service": [{"id": "#atproto_pds", "type": "AtprotoPersonalDataServer",
                         "serviceEndpoint": self.store.base_url}]})

    def createSession(self, params, entry):
        for name in ("identifier", "password"):
            if not isinstance(params.get(name), str):
                raise invalid('Input must have the property "%s"' % name)
        identifier = params["identifier"].lower()
        account = self.account()
        if identifier not in (handle_of(account), did_of(account)) or \
                params["password"] not in (DEMO_PASSWORD, APP_PASSWORD):
            raise XrpcError(401, "AuthenticationRequired", "Invalid identifier or password")
        scope = "com.atproto.appPass" if params["password"] == APP_PASSWORD else \
            "com.atproto.access"
        return self.session(did_of(account), scope)

    def session(self, did, scope):
        access, refresh = self.new_session(did, scope)
        user = self.user_by_actor(did)
        return {"did": did, "handle": handle_of(user), "email": "demo@example.com",
                "emailConfirmed": True, "accessJwt": access, "refreshJwt": refresh,
                "didDoc": json.loads(self.did_document(did)[2]), "active": True}

    def refreshSession(self, params, entry):
        claims = self.bearer(entry, "refresh+jwt")
        with self.store.lock:
            scope = self.store.refresh_tokens.pop(claims["jti"])
        return self.session(claims["sub"], scope)

    def deleteSession(self, params, entry):
        claims = self.bearer(entry, "refresh+jwt")
        with self.store.lock:
            del self.store.refresh_tokens[claims["jti"]]
        return None

    def getSession(self, params, entry):
        claims = self.bearer(entry, "at+jwt")
        user = self.user_by_actor(claims["sub"])
        return {"did": claims["sub"], "handle": handle_of(user), "active": True}

    # ---- feeds -------------------------------------------------------------------------------

    def author(self, user):
        return {"did": did_of(user), "handle": handle_of(user), "displayName": user["name"],
                "avatar": self.avatar_url(user), "labels": [],
                "createdAt": "2023-05-01T09:00:00.000Z"}

    def avatar_url(self, user):
        if "profile_image_url" in user:
            return user["profile_image_url"]
        # The CDN names every avatar @jpeg whatever it holds.
        return "%s/img/avatar/plain/%s/%s@jpeg" % (self.store.base_url, did_of(user),
                                                  cid_of(user["id"]))

    def avatar(self, path):
        parts = path.split("/")
        user = self.user_by_actor(parts[4]) if len(parts) == 6 else None
        if user is None or parts[5] != cid_of(user["id"]) + "@jpeg":
            return 404, "text/plain; charset=utf-8", b"Not Found\n"
        image = self.store.image_for(user)
        if user["screen_name"] in WEBP_AVATARS:
            image = webp_image(image)
        return 200, "image/jpeg", image

    def uri_of(self, status):
        return "at://%s/app.bsky.feed.post/%s" % (did_of(status["user"]),
                                                 record_key(status["id"]))

    def status_by_id(self, status_id):
        with self.store.lock:
            for status in self.store.statuses:
                if status["id"] == status_id:
                    return status
        return None

    def status_by_uri(self, uri):
        with self.store.lock:
            for status in self.store.statuses:
                if status["user"] is not None and self.uri_of(status) == uri:
                    return status
        return None

    def ref(self, status):
        return {"uri": self.uri_of(status), "cid": cid_of(status["id"])}

    def post_view(self, status):
        record = {"$type": "app.bsky.feed.post", "text": status["text"],
                  "createdAt": iso_time(status["created_at"]), "langs": ["ja"]}
        embed_view = None
        images = [m for m in status.get("media", []) if m.get("type", "image") == "image"]
        if images:
            record["embed"] = {"$type": "app.bsky.embed.images", "images": [
                {"alt": m.get("description") or "", "image": {
                    "$type": "blob", "ref": {"$link": cid_of(status["id"] + str(i))},
                    "mimeType": "image/jpeg", "size": 48213},
                 "aspectRatio": {"width": 1600, "height": 1200}}
                for i, m in enumerate(images)]}
            embed_view = {"$type": "app.bsky.embed.images#view", "images": [
                {"thumb": "%s/img/feed_thumbnail/plain/%s/%s@jpeg" % (
                    self.store.base_url, did_of(status["user"]), cid_of(status["id"] + str(i))),
                 "fullsize": "%s/img/feed_fullsize/plain/%s/%s@jpeg" % (
                    self.store.base_url, did_of(status["user"]), cid_of(status["id"] + str(i))),
                 "alt": m.get("description") or "",
                 "aspectRatio": {"width": 1600, "height": 1200}}
                for i, m in enumerate(images)]}
        quoted = self.status_by_id(status["quote_of"]) if "quote_of" in status else None
        if quoted is not None:
            record["embed"] = {"$type": "app.bsky.embed.record", "record": self.ref(quoted)}
            embed_view = {"$type": "app.bsky.embed.record#view", "record": dict(
                self.ref(quoted), **{"$type": "app.bsky.embed.record#viewRecord",
                                     "author": self.author(quoted["user"]),
                                     "value": self.post_view(quoted)["record"],
                                     "indexedAt": iso_time(quoted["created_at"])})}
        parent = self.status_by_id(status["reply_to"]) if "reply_to" in status else None
        if parent is not None:
            root = parent
            while "reply_to" in root and self.status_by_id(root["reply_to"]) is not None:
                root = self.status_by_id(root["reply_to"])
            record["reply"] = {"root": self.ref(root), "parent": self.ref(parent)}
        view = dict(self.ref(status), author=self.author(status["user"]), record=record,
                    replyCount=0, repostCount=0, likeCount=0, quoteCount=0,
                    indexedAt=iso_time(status["created_at"]), labels=[])
        if embed_view is not None:
            view["embed"] = embed_view
        return view

    def feed_item(self, status):
        if "reblog" in status:
            item = {"post": self.post_view(status["reblog"]), "reason": {
                "$type": "app.bsky.feed.defs#reasonRepost", "by": self.author(status["user"]),
                "indexedAt": iso_time(status["created_at"])}}
        else:
            item = {"post": self.post_view(status)}
        parent = self.status_by_id(status["reply_to"]) if "reply_to" in status else None
        if parent is not None:
            item["reply"] = {"root": self.reply_ref(parent), "parent": self.reply_ref(parent)}
        return item

    def reply_ref(self, status):
        if status.get("deleted"):
            return {"$type": "app.bsky.feed.defs#notFoundPost", "uri": self.uri_of(status),
                    "notFound": True}
        return dict(self.post_view(status), **{"$type": "app.bsky.feed.defs#postView"})

    def page(self, items, params, key):
        """Newest first by (time, key), from the cursor on; returns (chosen, next cursor)."""
        items = sorted(items, key=key, reverse=True)
        cursor = self.one(params, "cursor", False)
        if cursor:
            try:
                after = json.loads(unb64url(cursor))
            except ValueError:
                raise invalid("Malformed cursor") from None
            items = [i for i in items if list(key(i)) < after]
        chosen = items[:self.limit(params)]
        following = None
        if len(items) > len(chosen) and chosen:
            following = b64url(json_body(list(key(chosen[-1]))))
        return chosen, following

    def timeline_page(self, timeline, params):
        with self.store.lock:
            chosen = [s for s in self.store.statuses if timeline in s["timelines"]
                      and not s.get("deleted") and not s.get("reblog", {}).get("deleted")
                      and s["user"] is not None]
        chosen, cursor = self.page(chosen, params, lambda s: (s["created_at"], s["id"]))
        answer = {"feed": [self.feed_item(s) for s in chosen]}
        if cursor:
            answer["cursor"] = cursor
        return answer

    def getTimeline(self, params, entry):
        self.bearer(entry, "at+jwt")
        return self.timeline_page("home", params)

    def list_uri(self, entry):
        return "at://%s/app.bsky.graph.list/%s" % (did_of(self.account()),
                                                  record_key("list" + entry["id"]))

    def getListFeed(self, params, entry):
        self.bearer(entry, "at+jwt")
        uri = self.one(params, "list")
        with self.store.lock:
            found = [e for e in self.store.lists if self.list_uri(e) == uri]
        if not found:
            raise invalid("List not found")
        return self.timeline_page("list:" + found[0]["id"], params)

    def getLists(self, params, entry):
        self.bearer(entry, "at+jwt")
        user = self.user_by_actor(self.one(params, "actor"))
        if user is None:
            raise invalid("Profile not found")
        with self.store.lock:
            lists = list(self.store.lists) if user is self.account() else []
        chosen, cursor = self.page(lists, params, lambda e: ("", e["id"]))
        answer = {"lists": [{
            "uri": self.list_uri(e), "cid": cid_of("list" + e["id"]), "name": e["name"],
            "purpose": "app.bsky.graph.defs#curatelist", "description": e["description"],
            "creator": self.author(user), "listItemCount": len(e["members"]),
            "indexedAt": "2024-02-01T10:00:00.000Z", "labels": []} for e in chosen]}
        if cursor:
            answer["cursor"] = cursor
        return answer

    def listNotifications(self, params, entry):
        self.bearer(entry, "at+jwt")
        wanted = set(params.get("reasons", []))
        with self.store.lock:
            chosen = [n for n in self.store.notifications if self.reason(n) is not None and
                      (not wanted or self.reason(n) in wanted)]
        chosen, cursor = self.page(chosen, params, lambda n: (n["created_at"], n["id"]))
        account = self.account()
        notifications = []
        for note in chosen:
            reason = self.reason(note)
            status = note["status"]
            if reason in ("mention", "reply", "quote") and status is not None:
                uri, record = self.uri_of(status), self.post_view(status)["record"]
                subject = None
            elif reason == "follow":
                uri = "at://%s/app.bsky.graph.follow/%s" % (did_of(note["user"]),
                                                            record_key(note["id"]))
                record = {"$type": "app.bsky.graph.follow", "subject": did_of(account),
                          "createdAt": iso_time(note["created_at"])}
                subject = None
            else:
                kind = "like" if reason == "like" else "repost"
                uri = "at://%s/app.bsky.feed.%s/%s" % (did_of(note["user"]), kind,
                                                       record_key(note["id"]))
                subject = self.uri_of(status)
                record = {"$type": "app.bsky.feed." + kind, "subject": self.ref(status),
                          "createdAt": iso_time(note["created_at"])}
            item = {"uri": uri, "cid": cid_of(uri), "author": self.author(note["user"]),
                    "reason": reason, "record": record, "isRead": False,
                    "indexedAt": iso_time(note["created_at"]), "labels": []}
            if subject:
                item["reasonSubject"] = subject
            notifications.append(item)
        answer = {"notifications": notifications, "seenAt": iso_time(time.time())}
        if cursor:
            answer["cursor"] = cursor
        return answer

    @staticmethod
    def reason(note):
        """A post that names the account is a reply or a quote when it is one."""
        status = note["status"]
        if note["type"] == "mention" and status is not None:
            if "reply_to" in status:
                return "reply"
            if "quote_of" in status:
                return "quote"
        return NOTIFICATION_REASONS.get(note["type"])

    def getPosts(self, params, entry):
        self.bearer(entry, "at+jwt")
        uris = params.get("uris", [])
        if not uris:
            raise invalid('Params must have the property "uris"')
        if len(uris) > 25:
            raise invalid("Params/uris must not have more than 25 elements")
        found = [self.status_by_uri(u) for u in uris]
        return {"posts": [self.post_view(s) for s in found
                          if s is not None and not s.get("deleted")]}

    def getProfile(self, params, entry):
        self.bearer(entry, "at+jwt")
        actor = self.one(params, "actor")
        user = self.user_by_actor(actor.lower())
        if user is None:
            raise invalid("Profile not found")
        with self.store.lock:
            posts = sum(1 for s in self.store.statuses if s["user"] is user)
        return dict(self.author(user), description=user["description"],
                    followersCount=user["followers"], followsCount=12, postsCount=posts,
                    indexedAt="2024-01-15T08:00:00.000Z")

    # ---- control -----------------------------------------------------------------------------

    def control(self, method, path, payload):
        """This flavour's own control calls: (status, value), or None when not one of them."""
        store = self.store
        if (method, path) == ("POST", "/_sim/session_lifetime"):
            seconds = float(payload["seconds"])
            if seconds < 0:
                raise ValueError("seconds must not be negative")
            with store.lock:
                store.session_lifetime = seconds
            return 200, {"session_lifetime": seconds}
        if (method, path) == ("POST", "/_sim/posts/delete"):
            with store.lock:
                found = [s for s in store.statuses if s["id"] == str(payload["id"])]
                for status in found:
                    status["deleted"] = True
            if not found:
                return 404, {"error": "no such post"}
            return 200, {"ok": True}
        return None


def valid_handle(handle):
    """The handle syntax: two or more dot-separated labels of letters, digits and hyphens."""
    labels = handle.split(".")
    if len(handle) > 253 or len(labels) < 2 or not labels[-1][:1].isalpha():
        return False
    return all(0 < len(label) <= 63 and label.isascii() and
               all(c.isalnum() or c == "-" for c in label) and
               label[0] != "-" and label[-1] != "-" for label in labels)
