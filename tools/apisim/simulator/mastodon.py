# SPDX-License-Identifier: MIT
"""A Mastodon 4.3 server: the REST API in JSON under /api/v1, OAuth 2 by authorization code
with PKCE, loopback and out-of-band redirects, bearer tokens, rate limit headers."""

import base64
import hashlib
import json
import re
import secrets
import time
from urllib.parse import parse_qsl, urlencode, urlsplit

from .data import ACCOUNT, DEMO_ACCESS_TOKEN, DEMO_PASSWORD
from .faults import FLAVOUR_KINDS
from .images import webp_image
from .server import JSON_TYPE, TEXT_TYPE
from .twitter import HTML_TYPE

VERSION = "4.3.2"
OOB = "urn:ietf:wg:oauth:2.0:oob"
DEMO_REDIRECT_URIS = [OOB, "http://127.0.0.1/callback"]
CODE_LIFETIME = 600
SESSION_COOKIE = "_sim_session"

TOP_SCOPES = ("read", "write", "follow", "push", "profile")
SCOPES = set(TOP_SCOPES) | {
    "read:" + name for name in ("accounts", "blocks", "bookmarks", "favourites", "filters",
                                "follows", "lists", "mutes", "notifications", "search",
                                "statuses")} | {
    "write:" + name for name in ("accounts", "blocks", "bookmarks", "conversations",
                                 "favourites", "filters", "follows", "lists", "media", "mutes",
                                 "notifications", "reports", "statuses")}

# Users on other servers: their acct carries the domain.
REMOTE = {"emily_r": "mastodon.example", "marco_p": "akkoma.example", "lin_c": "gts.example"}
# Users whose avatar the server keeps as WebP.
WEBP_AVATARS = {"kenji_t", "aoi_h"}

OAUTH_ERRORS = {
    "invalid_request": "The request is missing a required parameter, includes an unsupported "
                       "parameter value, or is otherwise malformed.",
    "invalid_client": "Client authentication failed due to unknown client, no client "
                      "authentication included, or unsupported authentication method.",
    "invalid_grant": "The provided authorization grant is invalid, expired, revoked, does not "
                     "match the redirection URI used in the authorization request, or was "
                     "issued to another client.",
    "invalid_redirect_uri": "The requested redirect uri is malformed or doesn't match client "
                            "redirect URI.",
    "invalid_scope": "The requested scope is invalid, unknown, or malformed.",
    "unsupported_response_type": "The authorization server does not support this response "
                                 "type.",
    "unsupported_grant_type": "The authorization grant type is not supported by the "
                              "authorization server.",
    "invalid_code_challenge_method": "The code challenge method must be S256.",
    "access_denied": "The resource owner or authorization server denied the request.",
    "unauthorized_client": "The client is not authorized to perform this request using this "
                           "method.",
}
NOT_YOURS = "You are not authorized to revoke this token"

INVALID_TOKEN = {"error": "The access token is invalid"}
REVOKED_TOKEN = {"error": "The access token was revoked"}
OUT_OF_SCOPE = {"error": "This action is outside the authorized scopes"}
NO_USER = {"error": "This method requires an authenticated user"}
NOT_FOUND = {"error": "Record not found"}
TOO_MANY = {"error": "Too many requests"}

VERIFIER = re.compile(r"[A-Za-z0-9._~-]{43,128}")
# Mastodon's rendering of plain text: links, mentions and hashtags become elements.
TOKENS = re.compile(r"(?P<url>https?://[^\s<>\"]+)|(?P<mention>(?<![\w/])@\w+(?:@[\w.-]+\w)?)"
                    r"|(?P<tag>(?<![\w/&])#\w+)")


def iso_time(seconds, fraction_digits=3):
    fraction = ("%.*f" % (fraction_digits, seconds % 1))[2:]
    return time.strftime("%Y-%m-%dT%H:%M:%S.", time.gmtime(seconds)) + fraction + "Z"


def escape(text):
    return (text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
            .replace('"', "&quot;").replace("'", "&#39;"))


def json_body(value):
    return json.dumps(value, ensure_ascii=False).encode()


def ruby_int(text):
    """What Ruby's to_i makes of a parameter: the leading digits, 0 without any."""
    match = re.match(r"\s*([+-]?\d+)", str(text))
    return int(match.group(1)) if match else 0


def s256(verifier):
    digest = hashlib.sha256(verifier.encode("ascii")).digest()
    return base64.urlsafe_b64encode(digest).rstrip(b"=").decode("ascii")


def redirect_uri_matches(requested, registered):
    """Exact, except that two loopback IP redirect URIs may differ in their port (RFC 8252:
    the client listens on whatever port it gets)."""
    if requested == registered:
        return True
    try:
        one, two = urlsplit(requested), urlsplit(registered)
        _ = (one.port, two.port)  # a malformed port raises here
    except ValueError:
        return False
    if not (is_loopback_ip(one.hostname) and is_loopback_ip(two.hostname)):
        return False
    return ((one.scheme, one.username, one.password, one.hostname, one.path, one.query,
             one.fragment) == (two.scheme, two.username, two.password, two.hostname, two.path,
                               two.query, two.fragment))


def is_loopback_ip(host):
    if host == "::1":
        return True
    parts = (host or "").split(".")
    return (len(parts) == 4 and parts[0] == "127"
            and all(p.isdigit() and int(p) < 256 for p in parts))


def redirect_uri_problem(uri):
    """Why the server refuses a redirect URI at registration, or None."""
    if not uri.strip():
        return "can't be blank"
    if uri == OOB:
        return None
    if re.search(r"\s", uri):
        return "must be a valid URI."
    parts = urlsplit(uri)
    if not parts.scheme:
        return "must be an absolute URI."
    if parts.fragment or "#" in uri:
        return "cannot contain a fragment."
    if parts.scheme in ("http", "https") and not parts.hostname:
        return "must be an absolute URI."
    return None


class MastodonFlavour:
    """Answers as a Mastodon 4.3 server does."""

    NAME = "mastodon"
    VERSION_SEGMENT = ""
    CONTENT_TYPE = JSON_TYPE
    METHODS = ("GET", "POST")
    FAULTS = FLAVOUR_KINDS
    # A bearer token has no secret.
    ACCESS_SECRET = ""

    def __init__(self, store):
        self.store = store
        store.reset_hooks.append(self.lay_start_state)
        store.demo_variant = self.demo_variant
        self.lay_start_state()

    def api_base(self):
        return self.store.base_url

    def extra_info(self):
        return {"password": DEMO_PASSWORD, "redirect_uris": list(DEMO_REDIRECT_URIS)}

    def host(self):
        return urlsplit(self.store.base_url).netloc

    # ---- start state and demo ----------------------------------------------------------------

    def lay_start_state(self):
        store = self.store
        with store.lock:
            store.apps[store.consumer_key] = {
                "id": "1", "name": "Corvane demo", "website": None,
                "client_id": store.consumer_key, "client_secret": store.consumer_secret,
                "redirect_uris": list(DEMO_REDIRECT_URIS), "scopes": ["read"]}
            store.bearer_tokens[DEMO_ACCESS_TOKEN] = {
                "client_id": store.consumer_key, "scopes": ["read"], "account": True,
                "revoked": False, "created_at": int(time.time())}
            users = store.users_by_name
            start = time.time() - 30
            link = "https://example.com/very/long/path/to/the/parser/release/notes.html"
            seeds = [
                ("sakura_dev", {"text": "Qt 6.8 の新機能まとめ https://www.qt.io/blog/whats-new"
                                        "-in-qt-6-8 #Qt"}, "taro_s"),
                ("yuki_m", {"text": "犯人は執事でした。",
                            "spoiler_text": "映画のネタバレ / film spoilers"}, None),
                ("kenji_t", {"text": "", "media": [
                    {"type": "image", "description": "Snow on the hills of Hokkaido"},
                    {"type": "image", "description": "A fox in the snow"}]}, None),
                ("aoi_h", {"text": "", "media": [{"type": "video", "description": None}]},
                 None),
                ("aoi_h", {"text": "お疲れさまでした :blobcat_heart: :ablobwave:",
                           "emojis": ["blobcat_heart", "ablobwave"]}, None),
                ("lin_c", {"text": "@corvane_demo have a look: " + link}, None),
                ("marco_p", {"text": "مرحبا بالعالم — שלום עולם 🌍"}, None),
                ("emily_r", {"text": "First paragraph & more.\n\nSecond paragraph,\n"
                                     "with a line break."}, None),
            ]
            for index, (screen, fields, booster) in enumerate(seeds):
                user = users[screen]
                extra = {k: v for k, v in fields.items() if k != "text"}
                status = store.new_status(user, fields["text"], False, start + index, extra=extra)
                if booster is not None:
                    status = store.new_status(users[booster], "", False, start + index + 0.5,
                                              extra={"reblog": status})
                store.place(status, store.natural_timelines(user, fields["text"]))
            own = [s for s in store.statuses if s["user"] and s["user"]["id"] == ACCOUNT["id"]]
            store.notify("favourite", users["emily_r"], own[-1], start + 20)
            store.notify("follow", users["lin_c"], None, start + 21)
            store.notify("reblog", users["sakura_dev"], own[-1], start + 22)

    def demo_variant(self, user):
        """Now and then the demo posts what only this server has: a boost, a content
        warning, a status of media alone, custom emoji."""
        store = self.store
        kind = store.random.choice(("boost", "warning", "media", "emoji"))
        if kind == "boost":
            shown = [s for s in store.statuses if "home" in s["timelines"] and s["user"]
                     and not s.get("reblog") and s["user"]["id"] != user["id"]]
            if not shown:
                return None
            status = store.new_status(user, "", False,
                                      extra={"reblog": store.random.choice(shown)})
        elif kind == "warning":
            status = store.new_status(user, "結末について書いています", False,
                                      extra={"spoiler_text": "ネタバレ / spoilers"})
        elif kind == "media":
            status = store.new_status(user, "", False, extra={"media": [
                {"type": "image", "description": "今日の一枚 / photo of the day"}]})
        else:
            status = store.new_status(user, "やった :blobcat_heart:", False,
                                      extra={"emojis": ["blobcat_heart"]})
        store.place(status, store.natural_timelines(user, status["text"]))
        return status

    # ---- entities ----------------------------------------------------------------------------

    def account_url(self, user):
        domain = REMOTE.get(user["screen_name"])
        if domain:
            return "https://%s/@%s" % (domain, user["screen_name"])
        return "%s/@%s" % (self.store.base_url, user["screen_name"])

    def avatar_url(self, user):
        if "profile_image_url" in user:
            return user["profile_image_url"]
        extension = "webp" if user["screen_name"] in WEBP_AVATARS else "png"
        return "%s/system/accounts/avatars/%s/original.%s" % (self.store.base_url, user["id"],
                                                              extension)

    def account_json(self, user):
        if user is None:
            return None
        acct = user["screen_name"]
        if acct in REMOTE:
            acct += "@" + REMOTE[acct]
        avatar = self.avatar_url(user)
        header = self.store.base_url + "/headers/original/missing.png"
        return {
            "id": user["id"], "username": user["screen_name"], "acct": acct,
            "display_name": user["name"], "locked": False, "bot": False, "discoverable": True,
            "group": False, "created_at": "2019-03-14T09:12:45.000Z",
            "note": "<p>%s</p>" % escape(user["description"]),
            "url": self.account_url(user), "uri": self.account_url(user),
            "avatar": avatar, "avatar_static": avatar, "header": header,
            "header_static": header, "followers_count": user["followers"],
            "following_count": 87, "statuses_count": 200, "last_status_at": "2026-12-01",
            "emojis": [], "fields": []}

    def render_text(self, text, raw):
        """The status's HTML as Mastodon renders typed text: paragraphs, <br />, escaped text,
        shortened links, mention and hashtag links. Raw text goes in as it stands."""
        mentions, tags = [], []
        paragraphs = re.split(r"\n{2,}", text.replace("\r\n", "\n").replace("\r", "\n").strip())
        rendered = []
        for paragraph in paragraphs:
            if raw:
                rendered.append(paragraph.replace("\n", "<br />"))
                continue
            lines = [self.render_line(line, mentions, tags) for line in paragraph.split("\n")]
            rendered.append("<br />".join(lines))
        content = "".join("<p>%s</p>" % p for p in rendered if p)
        return content, mentions, tags

    def render_line(self, line, mentions, tags):
        out, last = [], 0
        for match in TOKENS.finditer(line):
            out.append(escape(line[last:match.start()]))
            last = match.end()
            token = match.group(0)
            if match.group("url"):
                out.append(self.link_html(token))
                continue
            if match.group("tag"):
                name = token[1:]
                url = "%s/tags/%s" % (self.store.base_url, name.lower())
                tags.append({"name": name.lower(), "url": url})
                out.append('<a href="%s" class="mention hashtag" rel="tag">#<span>%s</span></a>'
                           % (escape(url), escape(name)))
                continue
            user = self.store.users_by_name.get(token[1:].split("@")[0].lower())
            if user is None:
                out.append(escape(token))
                continue
            account = self.account_json(user)
            mentions.append({"id": user["id"], "username": user["screen_name"],
                             "url": account["url"], "acct": account["acct"]})
            out.append('<span class="h-card" translate="no"><a href="%s" class="u-url mention">'
                       '@<span>%s</span></a></span>' % (escape(account["url"]),
                                                        escape(user["screen_name"])))
        out.append(escape(line[last:]))
        return "".join(out)

    @staticmethod
    def link_html(url):
        prefix = re.match(r"https?://(www\.)?", url).group(0)
        rest = url[len(prefix):]
        return ('<a href="%s" target="_blank" rel="nofollow noopener noreferrer" translate="no">'
                '<span class="invisible">%s</span><span class="%s">%s</span>'
                '<span class="invisible">%s</span></a>'
                % (escape(url), escape(prefix), "ellipsis" if len(rest) > 30 else "",
                   escape(rest[:30]), escape(rest[30:])))

    def media_json(self, status, index, medium):
        kind = medium.get("type", "image")
        path = "%s/system/media_attachments/files/%s/%d" % (self.store.base_url, status["id"],
                                                            index)
        return {"id": "%s%02d" % (status["id"], index), "type": kind,
                "url": path + "/original." + ("mp4" if kind in ("video", "gifv") else "png"),
                "preview_url": path + "/small.png", "remote_url": None,
                "preview_remote_url": None, "text_url": None, "meta": {},
                "description": medium.get("description"), "blurhash": None}

    def emoji_json(self, shortcode):
        url = "%s/system/custom_emojis/images/%s.png" % (self.store.base_url, shortcode)
        return {"shortcode": shortcode, "url": url, "static_url": url,
                "visible_in_picker": True, "category": None}

    def status_json(self, status):
        user = status["user"]
        account = self.account_json(user)
        boosted = status.get("reblog")
        if "content" in status:
            content, mentions, tags = status["content"], [], []
        elif boosted is not None:
            content, mentions, tags = "", [], []
        else:
            content, mentions, tags = self.render_text(status["text"], status["raw"])
        name = user["screen_name"] if user else "unknown"
        server = "https://" + REMOTE[name] if name in REMOTE else self.store.base_url
        uri = "%s/users/%s/statuses/%s" % (server, name, status["id"])
        return {
            "id": status["id"], "created_at": iso_time(status["created_at"]),
            "in_reply_to_id": None, "in_reply_to_account_id": None,
            "sensitive": status.get("sensitive", bool(status.get("spoiler_text"))),
            "spoiler_text": status.get("spoiler_text", ""),
            "visibility": status.get("visibility", "public"),
            "language": status.get("language", "ja"),
            "uri": uri + ("/activity" if boosted else ""),
            "url": None if boosted else "%s/@%s/%s" % (server, name, status["id"]),
            "replies_count": 0, "reblogs_count": 0, "favourites_count": 0, "edited_at": None,
            "favourited": False, "reblogged": False, "muted": False, "bookmarked": False,
            "content": content, "filtered": [],
            "reblog": self.status_json(boosted) if boosted is not None else None,
            "application": None if boosted else {"name": "Web", "website": None},
            "account": account,
            "media_attachments": [self.media_json(status, i, m)
                                  for i, m in enumerate(status.get("media", []))],
            "mentions": mentions, "tags": tags,
            "emojis": [self.emoji_json(code) for code in status.get("emojis", [])],
            "card": None, "poll": None}

    def notification_json(self, notification):
        value = {"id": notification["id"], "type": notification["type"],
                 "created_at": iso_time(notification["created_at"]),
                 "group_key": "ungrouped-" + notification["id"],
                 "account": self.account_json(notification["user"])}
        if notification["status"] is not None:
            value["status"] = self.status_json(notification["status"])
        return value

    def instance_json(self):
        store = self.store
        return {
            "uri": self.host(), "title": "Corvane simulator",
            "short_description": "A local stand-in for a Mastodon server.",
            "description": "", "email": "admin@example.com", "version": VERSION,
            "urls": {"streaming_api": "ws://" + self.host()},
            "stats": {"user_count": len(store.users), "status_count": len(store.statuses),
                      "domain_count": 1 + len(set(REMOTE.values()))},
            "thumbnail": store.base_url + "/packs/media/images/preview.png",
            "languages": ["ja", "en"], "registrations": False, "approval_required": False,
            "invites_enabled": False,
            "configuration": {
                "accounts": {"max_featured_tags": 10},
                "statuses": {"max_characters": 500, "max_media_attachments": 4,
                             "characters_reserved_per_url": 23},
                "media_attachments": {"supported_mime_types": ["image/jpeg", "image/png",
                                                               "image/gif", "image/webp"]},
                "polls": {"max_options": 4, "max_characters_per_option": 50}},
            "contact_account": self.account_json(store.users[ACCOUNT["id"]]),
            "rules": []}

    # ---- requests ----------------------------------------------------------------------------

    @staticmethod
    def header(entry, name):
        for key, value in entry["headers"]:
            if key.lower() == name.lower():
                return value
        return None

    def parameters(self, entry):
        """The query and the body (form or JSON) as one mapping, as Rails reads them; arrays
        as lists. None when the body is unreadable JSON."""
        values = {}

        def put(name, value):
            if name.endswith("[]"):
                values.setdefault(name[:-2], []).append(value)
            else:
                values[name] = value

        for name, value in entry["query_list"]:
            put(name, value)
        body = entry["body"]
        kind = (self.header(entry, "Content-Type") or "").split(";")[0].strip().lower()
        if body and kind == "application/json":
            try:
                parsed = json.loads(body)
            except ValueError:
                return None
            if isinstance(parsed, dict):
                values.update(parsed)
        elif body and kind == "application/x-www-form-urlencoded":
            for name, value in parse_qsl(body, keep_blank_values=True):
                put(name, value)
        return values

    def rate_headers(self, key):
        """Counts the request against its key; returns (over the limit, headers)."""
        store = self.store
        now = time.time()
        with store.lock:
            limit, period = store.rate_limit
            window = int(now // period)
            seen_window, count = store.rate_windows.get(key, (window, 0))
            if seen_window != window:
                count = 0
            count += 1
            store.rate_windows[key] = (window, count)
        headers = [("X-RateLimit-Limit", str(limit)),
                   ("X-RateLimit-Remaining", str(max(0, limit - count))),
                   ("X-RateLimit-Reset", iso_time((window + 1) * period, 6))]
        return count > limit, headers

    def fault_answer(self, fault):
        if fault["type"] == "revoked":
            return 401, JSON_TYPE, json_body(REVOKED_TOKEN), []
        reset = time.time() + fault.get("seconds", 60)
        headers = [("X-RateLimit-Limit", str(self.store.rate_limit[0])),
                   ("X-RateLimit-Remaining", "0"),
                   ("X-RateLimit-Reset", iso_time(reset, 6))]
        return fault.get("status", 429), JSON_TYPE, json_body(TOO_MANY), headers

    def answer(self, path, uri, query, entry):
        method = entry["method"]
        params = self.parameters(entry)
        if params is None:
            return 400, JSON_TYPE, json_body(
                {"error": "Error occurred while parsing request parameters."})
        if path.startswith("/system/accounts/avatars/") and method == "GET":
            return self.avatar(path)
        routes = {
            ("GET", "/api/v1/instance"): self.instance,
            ("POST", "/api/v1/apps"): self.create_app,
            ("GET", "/oauth/authorize"): self.authorize,
            ("POST", "/oauth/authorize"): self.authorize,
            ("POST", "/oauth/token"): self.token,
            ("POST", "/oauth/revoke"): self.revoke,
        }
        handler = routes.get((method, path))
        if handler is not None:
            return handler(params, entry)
        api = self.api_route(method, path)
        if api is None:
            if path.startswith("/api/"):
                return 404, JSON_TYPE, json_body({"error": "Not Found"})
            return 404, HTML_TYPE, b"<!DOCTYPE html>\n<html><body><h1>404</h1></body></html>\n"
        return self.authorized_call(api, params, entry)

    # ---- public paths ------------------------------------------------------------------------

    def instance(self, params, entry):
        _, headers = self.rate_headers("anonymous")
        return 200, JSON_TYPE, json_body(self.instance_json()), headers

    def avatar(self, path):
        parts = path.split("/")
        user = self.store.users.get(parts[4]) if len(parts) == 6 else None
        if user is None or parts[5] not in ("original.png", "original.webp"):
            return 404, TEXT_TYPE, b"Not found\n"
        png = self.store.image_for(user)
        if parts[5].endswith(".webp"):
            return 200, "image/webp", webp_image(png)
        return 200, "image/png", png

    def create_app(self, params, entry):
        store = self.store
        name = params.get("client_name")
        uris = params.get("redirect_uris")
        if isinstance(uris, str):
            uris = uris.split("\n")
        problems = []
        if not isinstance(name, str) or not name.strip():
            problems.append("Application name can't be blank")
        elif len(name) > 60:
            problems.append("Application name is too long (maximum is 60 characters)")
        if not isinstance(uris, list) or not any(isinstance(u, str) and u.strip()
                                                 for u in uris):
            problems.append("Redirect URI can't be blank")
        else:
            for uri in uris:
                problem = redirect_uri_problem(uri) if isinstance(uri, str) else \
                    "must be a valid URI."
                if problem:
                    problems.append("Redirect URI " + problem)
                    break
        scopes = params.get("scopes") or "read"
        scopes = scopes.split() if isinstance(scopes, str) else None
        if not scopes or not set(scopes) <= SCOPES:
            problems.append("Scopes doesn't match configured on the server.")
        if problems:
            return 422, JSON_TYPE, json_body({"error": "Validation failed: "
                                                       + ", ".join(problems)})
        website = params.get("website") or None
        with store.lock:
            app = {"id": str(len(store.apps) + 1), "name": name, "website": website,
                   "client_id": secrets.token_urlsafe(32),
                   "client_secret": secrets.token_urlsafe(32),
                   "redirect_uris": uris, "scopes": scopes}
            store.apps[app["client_id"]] = app
        store.say("app registered: %s (client id %s)" % (name, app["client_id"]))
        answer = {"id": app["id"], "name": name, "website": website, "scopes": scopes,
                  "redirect_uri": "\n".join(uris), "redirect_uris": uris,
                  "client_id": app["client_id"], "client_secret": app["client_secret"],
                  "vapid_key": "BCk-QqERU0q-CfYZjcuB6lnyyOYfJ2AifKqfeGIm7Z-HiTU5T9eTG5Gx"}
        return 200, JSON_TYPE, json_body(answer)

    # ---- authorization -----------------------------------------------------------------------

    def pre_authorization(self, params):
        """Checks an authorization request as the server does before it shows its page.
        Returns (error, shown on the page rather than sent to the redirect URI, the app)."""
        client_id = params.get("client_id")
        if not isinstance(client_id, str) or not client_id:
            return "invalid_request", True, None
        app = self.store.apps.get(client_id)
        if app is None:
            return "invalid_client", True, None
        redirect = params.get("redirect_uri")
        if not isinstance(redirect, str) or not any(redirect_uri_matches(redirect, r)
                                                    for r in app["redirect_uris"]):
            return "invalid_redirect_uri", True, app
        if params.get("response_type") != "code":
            return "unsupported_response_type", False, app
        scopes = str(params.get("scope") or "read").split()
        if not set(scopes) <= set(app["scopes"]):
            return "invalid_scope", False, app
        if params.get("code_challenge") and params.get("code_challenge_method") != "S256":
            return "invalid_code_challenge_method", False, app
        return None, False, app

    def authorize(self, params, entry):
        store = self.store
        error, on_page, app = self.pre_authorization(params)
        redirect = params.get("redirect_uri")
        if error is not None and (on_page or redirect == OOB):
            return self.error_page(error)
        if error is not None:
            return self.redirect_to(redirect, {"error": error,
                                               "error_description": OAUTH_ERRORS[error]},
                                    params.get("state"))
        fields = {name: params[name] for name in ("client_id", "redirect_uri", "scope",
                                                   "state", "response_type", "code_challenge",
                                                   "code_challenge_method")
                  if isinstance(params.get(name), str)}
        if entry["method"] == "GET":
            if params.get("_sim_approve") == "1":
                return self.approve(params)
            signed_in = self.session(entry) and params.get("force_login") not in ("true", "1")
            return self.login_page(fields, signed_in, None)
        if params.get("decision") == "deny":
            if redirect == OOB:
                return self.error_page("access_denied")
            return self.redirect_to(redirect, {"error": "access_denied", "error_description":
                                               OAUTH_ERRORS["access_denied"]},
                                    params.get("state"))
        if self.session(entry):
            return self.approve(params)
        if (params.get("username") == ACCOUNT["screen_name"]
                and params.get("password") == DEMO_PASSWORD):
            session = secrets.token_urlsafe(16)
            with store.lock:
                store.sessions.add(session)
            status, kind, body, headers = self.approve(params)
            headers.append(("Set-Cookie", "%s=%s; path=/; HttpOnly" % (SESSION_COOKIE,
                                                                       session)))
            return status, kind, body, headers
        return self.login_page(fields, False, "ユーザー名かパスワードが違います / Invalid "
                                              "username or password.")

    def session(self, entry):
        cookies = self.header(entry, "Cookie") or ""
        for part in cookies.split(";"):
            name, _, value = part.strip().partition("=")
            if name == SESSION_COOKIE and value in self.store.sessions:
                return True
        return False

    def approve(self, params):
        """Issues the code and sends it where the client asked: its redirect URI, or a page
        to copy it from."""
        store = self.store
        code = secrets.token_urlsafe(32)
        redirect = params["redirect_uri"]
        grant = {"code": code, "client_id": params["client_id"], "redirect_uri": redirect,
                 "scopes": str(params.get("scope") or "read").split(),
                 "challenge": params.get("code_challenge") or None,
                 "expires": time.time() + CODE_LIFETIME, "used": False, "location": None}
        if redirect != OOB:
            grant["location"] = redirect_location(redirect, {"code": code}, params.get("state"))
        with store.lock:
            store.grants[code] = grant
            store.last_grant = code
        store.say("authorization code for %s: %s" % (params["client_id"], code))
        if redirect == OOB:
            body = ("<!DOCTYPE html>\n<html lang=\"ja\"><head><meta charset=\"utf-8\">"
                    "<title>認証コード / Authorization code</title></head><body>\n"
                    "<p>このコードをアプリケーションに入力してください / Copy this code and "
                    "paste it into the application:</p>\n"
                    "<input class=\"oauth-code\" readonly type=\"text\" value=\"%s\">\n"
                    "</body></html>\n" % code)
            return 200, HTML_TYPE, body.encode(), []
        return 302, TEXT_TYPE, b"", [("Location", grant["location"])]

    @staticmethod
    def redirect_to(redirect, values, state):
        return 302, TEXT_TYPE, b"", [("Location", redirect_location(redirect, values, state))]

    @staticmethod
    def error_page(error):
        body = ("<!DOCTYPE html>\n<html lang=\"ja\"><head><meta charset=\"utf-8\">"
                "<title>エラー / Error</title></head><body>\n<h1>%s</h1>\n<p>%s</p>\n"
                "</body></html>\n" % (error, escape(OAUTH_ERRORS[error])))
        return 401 if error == "invalid_client" else 400, HTML_TYPE, body.encode(), []

    @staticmethod
    def login_page(fields, signed_in, problem):
        hidden = "".join('<input type="hidden" name="%s" value="%s">\n' % (escape(k), escape(v))
                         for k, v in fields.items())
        login = "" if signed_in else (
            '<label>ユーザー名 / Username <input name="username" autocomplete="username">'
            '</label>\n<label>パスワード / Password <input name="password" type="password">'
            '</label>\n')
        body = ("<!DOCTYPE html>\n<html lang=\"ja\"><head><meta charset=\"utf-8\">"
                "<title>アプリの認証 / Authorize an application</title></head><body>\n"
                "<h1>Corvane simulator</h1>\n%s"
                "<p>アプリケーションがあなたのアカウントへのアクセスを求めています / An "
                "application asks for access to your account.</p>\n"
                "<form method=\"post\" action=\"/oauth/authorize\">\n%s%s"
                "<button type=\"submit\" name=\"decision\" value=\"approve\">承認 / Authorize"
                "</button>\n<button type=\"submit\" name=\"decision\" value=\"deny\">拒否 / "
                "Deny</button>\n</form>\n</body></html>\n"
                % ("<p class=\"error\">%s</p>\n" % escape(problem) if problem else "",
                   hidden, login))
        return 200, HTML_TYPE, body.encode(), []

    # ---- tokens ------------------------------------------------------------------------------

    @staticmethod
    def oauth_error(error, status=400, missing=None, description=None):
        if missing:
            description = "Missing required parameter: %s." % missing
        description = description or OAUTH_ERRORS[error]
        return status, JSON_TYPE, json_body({"error": error, "error_description": description})

    def client(self, params, entry):
        """The app whose credentials came with the request (body or HTTP Basic), or None."""
        client_id, secret = params.get("client_id"), params.get("client_secret")
        basic = self.header(entry, "Authorization") or ""
        if basic.startswith("Basic "):
            try:
                client_id, _, secret = base64.b64decode(basic[6:]).decode().partition(":")
            except ValueError:
                return None
        app = self.store.apps.get(client_id) if isinstance(client_id, str) else None
        if app is None or not isinstance(secret, str) or \
                not secrets.compare_digest(secret.encode(), app["client_secret"].encode()):
            return None
        return app

    def token(self, params, entry):
        store = self.store
        grant_type = params.get("grant_type")
        if not grant_type:
            return self.oauth_error("invalid_request", missing="grant_type")
        if grant_type == "client_credentials":
            app = self.client(params, entry)
            if app is None:
                return self.oauth_error("invalid_client", 401)
            scopes = str(params.get("scope") or "read").split()
            if not set(scopes) <= set(app["scopes"]):
                return self.oauth_error("invalid_scope")
            return self.issue(app, scopes, False)
        if grant_type != "authorization_code":
            return self.oauth_error("unsupported_grant_type")
        with store.lock:
            grant = store.grants.get(params.get("code")) if isinstance(params.get("code"),
                                                                       str) else None
        verifier = params.get("code_verifier")
        if grant is not None and grant["challenge"] and not verifier:
            return self.oauth_error("invalid_request", missing="code_verifier")
        if not params.get("redirect_uri"):
            return self.oauth_error("invalid_request", missing="redirect_uri")
        app = self.client(params, entry)
        if app is None:
            return self.oauth_error("invalid_client", 401)
        with store.lock:
            if (grant is None or grant["used"] or grant["expires"] < time.time()
                    or grant["client_id"] != app["client_id"]):
                return self.oauth_error("invalid_grant")
            if params.get("redirect_uri") != grant["redirect_uri"]:
                return self.oauth_error("invalid_grant")
            if grant["challenge"] or verifier:
                if (not grant["challenge"] or not isinstance(verifier, str)
                        or not VERIFIER.fullmatch(verifier)
                        or s256(verifier) != grant["challenge"]):
                    return self.oauth_error("invalid_grant")
            grant["used"] = True
        return self.issue(app, grant["scopes"], True)

    def issue(self, app, scopes, for_account):
        token = secrets.token_urlsafe(32)
        created = int(time.time())
        with self.store.lock:
            self.store.bearer_tokens[token] = {"client_id": app["client_id"], "scopes": scopes,
                                               "account": for_account, "revoked": False,
                                               "created_at": created}
        return 200, JSON_TYPE, json_body({"access_token": token, "token_type": "Bearer",
                                          "scope": " ".join(scopes), "created_at": created})

    def revoke(self, params, entry):
        store = self.store
        app = self.client(params, entry)
        token = params.get("token")
        if app is None or not isinstance(token, str) or not token:
            return self.oauth_error("unauthorized_client", 403, description=NOT_YOURS)
        with store.lock:
            held = store.bearer_tokens.get(token)
            if held is not None:
                if held["client_id"] != app["client_id"]:
                    return self.oauth_error("unauthorized_client", 403, description=NOT_YOURS)
                held["revoked"] = True
        return 200, JSON_TYPE, b"{}"

    # ---- the API behind a bearer token -------------------------------------------------------

    @staticmethod
    def api_route(method, path):
        """Returns (kind, argument, scopes that allow it) or None."""
        if method != "GET":
            return None
        if path == "/api/v1/accounts/verify_credentials":
            return "account", None, ("read", "read:accounts", "profile")
        if path == "/api/v1/timelines/home":
            return "home", None, ("read", "read:statuses")
        if path == "/api/v1/notifications":
            return "notifications", None, ("read", "read:notifications")
        if path == "/api/v1/lists":
            return "lists", None, ("read", "read:lists")
        prefix = "/api/v1/timelines/list/"
        if path.startswith(prefix) and "/" not in path[len(prefix):] and path[len(prefix):]:
            return "list", path[len(prefix):], ("read", "read:lists")
        return None

    def authorized_call(self, route, params, entry):
        store = self.store
        kind, argument, scopes = route
        authorization = self.header(entry, "Authorization") or ""
        token = authorization[7:].strip() if authorization.startswith("Bearer ") else ""
        over, headers = self.rate_headers(token or "anonymous")
        if over:
            return 429, JSON_TYPE, json_body(TOO_MANY), headers
        with store.lock:
            held = store.bearer_tokens.get(token)
        if held is None or held["revoked"]:
            entry["verified"] = False
            entry["error"] = "revoked bearer token" if held else "no valid bearer token"
            return 401, JSON_TYPE, json_body(REVOKED_TOKEN if held else INVALID_TOKEN), headers
        entry["verified"] = True
        if not set(scopes) & set(held["scopes"]):
            return 403, JSON_TYPE, json_body(OUT_OF_SCOPE), headers
        if not held["account"]:
            return 422, JSON_TYPE, json_body(NO_USER), headers
        if kind == "account":
            account = self.account_json(store.users[ACCOUNT["id"]])
            account["source"] = {"privacy": "public", "sensitive": False, "language": "ja",
                                 "note": ACCOUNT["description"], "fields": []}
            return 200, JSON_TYPE, json_body(account), headers
        if kind == "lists":
            return 200, JSON_TYPE, json_body([
                {"id": e["id"], "title": e["name"], "replies_policy": "list",
                 "exclusive": False} for e in store.lists]), headers
        if kind == "notifications":
            wanted = params.get("types")
            excluded = params.get("exclude_types")
            with store.lock:
                chosen = [n for n in store.notifications
                          if (not wanted or n["type"] in as_list(wanted))
                          and n["type"] not in as_list(excluded)]
            page = self.page(chosen, params, 40, 80)
            names = ("limit", "types", "exclude_types")
            return (200, JSON_TYPE, json_body([self.notification_json(n) for n in page]),
                    headers + self.link(entry["path"], page, params, names))
        key = "home"
        if kind == "list":
            found = store.find_list(argument)
            if found is None or found["id"] != argument:
                return 404, JSON_TYPE, json_body(NOT_FOUND), headers
            key = "list:" + argument
        with store.lock:
            chosen = [s for s in store.statuses if key in s["timelines"]]
        page = self.page(chosen, params, 20, 40)
        return (200, JSON_TYPE, json_body([self.status_json(s) for s in page]),
                headers + self.link(entry["path"], page, params, ("limit",)))

    def page(self, items, params, default, maximum):
        """Newest first; max_id, since_id, min_id and limit as the server reads them. Ids are
        ordered by length, then as text: numeric order for ids of digits, time order for the
        servers whose ids start with the time."""
        limit = default
        if "limit" in params:
            limit = min(abs(ruby_int(params["limit"])), maximum)
        items = sorted(items, key=id_order, reverse=True)

        def bound(name):
            value = params.get(name)
            if not isinstance(value, str) or not value:
                return None
            quirk = self.store.quirks.get("since_id")
            if name != "max_id" and (quirk == "ignored" or quirk == "unknown_ignored" and not
                                     any(i["id"] == value for i in items)):
                return None
            return id_order({"id": value})

        max_id, since_id, min_id = bound("max_id"), bound("since_id"), bound("min_id")
        if max_id is not None:
            items = [i for i in items if id_order(i) < max_id]
        if since_id is not None:
            items = [i for i in items if id_order(i) > since_id]
        if min_id is not None:
            # The oldest above min_id, still answered newest first.
            items = [i for i in items if id_order(i) > min_id]
            return items[max(0, len(items) - limit):]
        return items[:limit]

    def link(self, path, page, params, names):
        if not page:
            return []
        kept = [(name, value) for name in names for value in as_list(params.get(name))]
        kept = [(name + "[]" if isinstance(params[name], list) else name, value)
                for name, value in kept]
        url = self.store.base_url + path + "?"
        return [("Link", '<%s>; rel="next", <%s>; rel="prev"' % (
            url + urlencode(kept + [("max_id", page[-1]["id"])]),
            url + urlencode(kept + [("min_id", page[0]["id"])])))]


def redirect_location(redirect, values, state):
    """The redirect URI with the answer's values and the client's state added to its query."""
    if isinstance(state, str) and state:
        values = dict(values, state=state)
    return redirect + ("&" if "?" in redirect else "?") + urlencode(values)


def id_order(item):
    return len(item["id"]), item["id"]


def as_list(value):
    if value is None:
        return []
    return value if isinstance(value, list) else [value]
