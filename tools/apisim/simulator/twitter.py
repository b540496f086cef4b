# SPDX-License-Identifier: MIT
"""The original service's REST API v1: XML documents, OAuth 1.0 by PIN, paths under /1/."""

import time

from . import oauth1
from .data import ACCOUNT, DEMO_ACCESS_SECRET
from .server import TEXT_TYPE

XML_DECL = '<?xml version="1.0" encoding="UTF-8"?>\n'
XML_TYPE = "application/xml; charset=utf-8"
HTML_TYPE = "text/html; charset=utf-8"


def xml_escape(text):
    return (text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
            .replace('"', "&quot;"))


def era_time(seconds):
    return time.strftime("%a %b %d %H:%M:%S +0000 %Y", time.gmtime(seconds))


class TwitterFlavour:
    """Answers as the original service did."""

    NAME = "twitter"
    # What a user types as the API base is the server root followed by API_PATH; the REST
    # paths add the version segment, the OAuth paths do not.
    API_PATH = ""
    VERSION_SEGMENT = "1"
    # What the API answers in; also what a garbage or empty fault claims to be.
    CONTENT_TYPE = XML_TYPE
    METHODS = ("GET",)
    # The faults this flavour answers itself (fault_answer); none here.
    FAULTS = ()
    ACCESS_SECRET = DEMO_ACCESS_SECRET

    def __init__(self, store):
        self.store = store
        self.verifier = oauth1.Verifier(store)

    def api_base(self):
        return self.store.base_url + self.API_PATH

    def extra_info(self):
        """What /_sim/info tells of this flavour beyond what every flavour has."""
        return {}

    # ---- documents ---------------------------------------------------------------------------

    def image_url(self, user):
        if "profile_image_url" in user:
            return user["profile_image_url"]
        return "%s/profile_images/%s/%s_normal.png" % (self.store.base_url, user["id"],
                                                       user["screen_name"] or "icon")

    def status_text(self, status):
        if status["raw"]:
            return status["text"]
        return xml_escape(xml_escape(status["text"]))

    def user_xml(self, user, indent):
        pad = " " * indent
        fields = [
            ("id", xml_escape(user["id"])), ("name", xml_escape(user["name"])),
            ("screen_name", xml_escape(user["screen_name"])),
            ("location", xml_escape(user["location"])),
            ("description", xml_escape(user["description"])),
            ("profile_image_url", xml_escape(self.image_url(user))),
            ("url", ""), ("protected", "false"),
            ("followers_count", str(user["followers"])),
            ("profile_background_color", "C0DEED"), ("profile_text_color", "333333"),
            ("profile_link_color", "0084B4"), ("profile_sidebar_fill_color", "DDEEF6"),
            ("profile_sidebar_border_color", "C0DEED"), ("friends_count", "87"),
            ("created_at", "Sat Mar 14 09:12:45 +0000 2009"), ("favourites_count", "3"),
            ("utc_offset", "32400"), ("time_zone", "Tokyo"),
            ("profile_background_image_url",
             xml_escape(self.store.base_url + "/images/themes/theme1/bg.png")),
            ("profile_background_tile", "false"), ("profile_use_background_image", "true"),
            ("notifications", "false"), ("geo_enabled", "false"), ("verified", "false"),
            ("following", "true" if user["following"] else "false"),
            ("statuses_count", str(200 + int("".join(
                c for c in user["id"][-3:] if c.isdigit()) or 0))), ("lang", "ja"),
            ("contributors_enabled", "false"), ("follow_request_sent", "false"),
            ("listed_count", "2"), ("show_all_inline_media", "false"),
        ]
        lines = [pad + "<user>"]
        for name, value in fields:
            lines.append("%s  <%s>%s</%s>" % (pad, name, value, name))
        lines.append(pad + "</user>")
        return "\n".join(lines)

    def status_xml(self, status):
        lines = [
            "<status>",
            "  <created_at>%s</created_at>" % era_time(status["created_at"]),
            "  <id>%s</id>" % xml_escape(status["id"]),
            "  <text>%s</text>" % self.status_text(status),
            "  <source>web</source>",
            "  <truncated>false</truncated>",
            "  <in_reply_to_status_id></in_reply_to_status_id>",
            "  <in_reply_to_user_id></in_reply_to_user_id>",
            "  <favorited>false</favorited>",
            "  <in_reply_to_screen_name></in_reply_to_screen_name>",
            "  <retweet_count>0</retweet_count>",
            "  <retweeted>false</retweeted>",
        ]
        if status["user"] is not None:
            lines.append(self.user_xml(status["user"], 2))
        lines += self.extra_status_lines(status)
        lines += ["  <geo/>", "  <coordinates/>", "  <place/>", "  <contributors/>",
                  "</status>"]
        return "\n".join(lines)

    def extra_status_lines(self, status):
        return []

    def timeline_document(self, key, query):
        count = 20
        if "count" in query:
            try:
                count = max(1, min(200, int(query["count"])))
            except ValueError:
                count = 20
        return XML_DECL + self.statuses_element(self.store.newest(key, count,
                                                                  self.since_id(key, query)))

    def since_id(self, key, query):
        if query.get("since_id", "").isdigit():
            return int(query["since_id"])
        return None

    def statuses_element(self, statuses):
        parts = ['<statuses type="array">\n']
        for status in statuses:
            parts.append(self.status_xml(status) + "\n")
        parts.append("</statuses>\n")
        return "".join(parts)

    def list_timeline_document(self, key, query):
        return self.timeline_document(key, query)

    def lists_document(self):
        owner = self.store.users[ACCOUNT["id"]]
        parts = [XML_DECL, "<lists_list>\n", '<lists type="array">\n']
        for entry in self.store.lists:
            lines = [
                "<list>",
                "  <id>%s</id>" % entry["id"],
                "  <name>%s</name>" % xml_escape(entry["name"]),
                "  <full_name>@%s/%s</full_name>" % (owner["screen_name"], entry["slug"]),
                "  <slug>%s</slug>" % entry["slug"],
                "  <description>%s</description>" % xml_escape(entry["description"]),
                "  <subscriber_count>0</subscriber_count>",
                "  <member_count>%d</member_count>" % len(entry["members"]),
                "  <uri>/%s/%s</uri>" % (owner["screen_name"], entry["slug"]),
                "  <following>false</following>",
                "  <mode>%s</mode>" % entry["mode"],
                self.user_xml(owner, 2),
                "</list>",
            ]
            parts.append("\n".join(lines) + "\n")
        parts += ["</lists>\n", "<next_cursor>0</next_cursor>\n",
                  "<previous_cursor>0</previous_cursor>\n", "</lists_list>\n"]
        return "".join(parts)

    @staticmethod
    def error_document(path, text):
        return (XML_DECL + "<hash>\n  <request>%s</request>\n  <error>%s</error>\n</hash>\n"
                % (xml_escape(path), xml_escape(text)))

    def authorize_page(self, token):
        entry = self.store.request_tokens.get(token)
        if entry is None:
            body = ("<!DOCTYPE html>\n<html lang=\"ja\"><head><meta charset=\"utf-8\">"
                    "<title>エラー / Error</title></head><body>"
                    "<h1>このリクエストトークンは無効です。</h1>"
                    "<p>This request token is invalid or has expired.</p></body></html>\n")
            return 404, HTML_TYPE, body.encode()
        self.store.say("PIN for request token %s: %s (authorize page opened)"
                       % (token, entry["pin"]))
        body = ("<!DOCTYPE html>\n<html lang=\"ja\"><head><meta charset=\"utf-8\">"
                "<title>アプリケーションを認証 / Authorize an application</title></head><body>\n"
                "<h1>アプリケーションへのアクセスを許可しました</h1>\n"
                "<p>アプリケーションに戻り、次の暗証番号を入力してください。</p>\n"
                "<h1>You have allowed the application to use your account</h1>\n"
                "<p>Go back to the application and enter this PIN:</p>\n"
                "<div id=\"oauth_pin\"><code>%s</code></div>\n"
                "</body></html>\n" % entry["pin"])
        return 200, HTML_TYPE, body.encode()

    # ---- API ---------------------------------------------------------------------------------

    def route(self, path):
        """Returns (kind, argument) for an API path, or None."""
        for kind in ("request_token", "authorize", "access_token"):
            if path == "%s/oauth/%s" % (self.API_PATH, kind):
                return kind, None
        parts = path.split("/")
        if path.startswith("/profile_images/") and len(parts) == 4:
            return "image", parts[2]
        if not path.startswith(self.rest_root() + "/"):
            return None
        rest = path[len(self.rest_root()):]
        if rest == "/statuses/home_timeline.xml":
            return "timeline", "home"
        if rest == "/statuses/mentions.xml":
            return "timeline", "mentions"
        parts = rest.split("/")
        if len(parts) == 5 and parts[2] == "lists" and parts[4] == "statuses.xml":
            return "list_timeline", (parts[1], parts[3])
        if len(parts) == 3 and parts[2] == "lists.xml":
            return "lists", parts[1]
        return None

    def rest_root(self):
        return self.API_PATH + ("/" + self.VERSION_SEGMENT if self.VERSION_SEGMENT else "")

    def answer(self, path, uri, query, entry):
        """The normal answer to an API request: (status, content type, body bytes)."""
        store = self.store
        found = self.route(path)
        if found is None:
            entry["verified"] = None
            return 404, XML_TYPE, self.error_document(path, "Not found").encode()
        kind, argument = found
        if kind == "image":
            entry["verified"] = None
            user = store.users.get(argument)
            if user is None or not path.endswith(".png"):
                return 404, TEXT_TYPE, b"Not found\n"
            return 200, "image/png", store.image_for(user)
        if kind == "authorize":
            entry["verified"] = None
            return self.authorize_page(query.get("oauth_token", ""))
        if kind == "request_token":
            refusal = self.callback_refusal(query.get("oauth_callback"))
            if refusal is not None:
                entry["verified"] = False
                entry["error"] = "no valid oauth_callback"
                return refusal
        token_kind = {"request_token": None, "access_token": "request"}.get(kind, "access")
        try:
            request = self.verifier.verify(uri, token_kind)
        except oauth1.OAuthFailure as failure:
            entry["verified"] = False
            entry["error"] = str(failure)
            if kind in ("request_token", "access_token"):
                return 401, TEXT_TYPE, b"Failed to validate oauth signature and token"
            return 401, XML_TYPE, self.error_document(path, str(failure)).encode()
        entry["verified"] = True
        if kind == "request_token":
            token, secret = oauth1.issue_request_token(store)
            body = "oauth_token=%s&oauth_token_secret=%s&oauth_callback_confirmed=true" % (
                token, secret)
            return 200, TEXT_TYPE, body.encode()
        if kind == "access_token":
            try:
                access, secret = oauth1.exchange_pin(store, request.resource_owner_key,
                                                     query.get("oauth_verifier"))
            except oauth1.PinRefused as refusal:
                text, reason = refusal.args
                entry["error"] = reason
                return 401, TEXT_TYPE, text.encode()
            return 200, TEXT_TYPE, self.access_token_body(access, secret).encode()
        if kind == "account":
            return 200, XML_TYPE, (XML_DECL + self.user_xml(store.users[ACCOUNT["id"]], 0)
                                   + "\n").encode()
        if kind == "timeline":
            return 200, XML_TYPE, self.timeline_document(argument, query).encode()
        if kind == "lists":
            return self.lists_answer(path, argument)
        screen, list_id = argument
        if screen.lower() != ACCOUNT["screen_name"] or store.find_list(list_id) is None:
            return 404, XML_TYPE, self.error_document(path, "Not found").encode()
        key = "list:" + store.find_list(list_id)["id"]
        return 200, XML_TYPE, self.list_timeline_document(key, query).encode()

    def lists_answer(self, path, owner):
        if owner.lower() not in self.store.users_by_name:
            return 404, XML_TYPE, self.error_document(path, "Not found").encode()
        return 200, XML_TYPE, self.lists_document().encode()

    def callback_refusal(self, callback):
        """The answer to a request token whose oauth_callback the server does not take, or None.
        The original service still took a request without one."""
        return None

    def access_token_body(self, token, secret):
        return "oauth_token=%s&oauth_token_secret=%s&user_id=%s&screen_name=%s" % (
            token, secret, ACCOUNT["id"], ACCOUNT["screen_name"])
