# SPDX-License-Identifier: MIT
"""The bluesky flavour: XRPC errors and rate limit headers, handles and the DID document,
sessions by password and app password with expiring and rotating tokens, the feeds, their
cursors and the posts' shape, notifications, lists, profiles and avatars."""

import json
import time
import unittest
from urllib.parse import urlencode

from simtest import Sim, SimTestCase, simulator


class BlueskyTestCase(SimTestCase):
    """Against the simulator answering as a Bluesky PDS."""

    def shared(self):
        return simulator("bluesky")

    def setUp(self):
        super().setUp()
        self.info = self.sim.control("GET", "/_sim/info")[1]

    def xrpc(self, nsid, params=None, token=None, body=None, method=None):
        """Returns (status, headers, JSON value or None for an empty body)."""
        target = "/xrpc/" + nsid + ("?" + urlencode(params, doseq=True) if params else "")
        headers = {"Authorization": "Bearer " + token} if token else {}
        status, answer_headers, data = self.sim.request(
            method or ("POST" if body is not None else "GET"), target, body=body,
            headers=headers)
        return status, answer_headers, json.loads(data) if data else None

    def login(self, password=None):
        status, _, value = self.xrpc("com.atproto.server.createSession", body={
            "identifier": self.info["handle"], "password": password or self.info["app_password"]})
        self.assertEqual(200, status, value)
        return value

    def ok(self, nsid, params=None, token=None):
        status, _, value = self.xrpc(nsid, params, token or self.login()["accessJwt"])
        self.assertEqual(200, status, value)
        return value

    def assert_error(self, answer, status, name):
        self.assertEqual((status, name), (answer[0], answer[2]["error"]), answer[2])
        self.assertIsInstance(answer[2]["message"], str)


class XrpcTest(BlueskyTestCase):
    def test_refusals_carry_the_error_name_and_a_message(self):
        token = self.login()["accessJwt"]
        cases = [
            ("unknown method", ("app.bsky.feed.getNothing", None, token, None, None),
             501, "MethodNotImplemented"),
            ("query by POST", ("app.bsky.feed.getTimeline", None, token, {}, None),
             400, "InvalidRequest"),
            ("procedure by GET", ("com.atproto.server.createSession", None, None, None, "GET"),
             400, "InvalidRequest"),
            ("no token", ("app.bsky.feed.getTimeline", None, None, None, None),
             401, "AuthenticationRequired"),
            ("forged token", ("app.bsky.feed.getTimeline", None, token[:-2] + "xx", None, None),
             401, "InvalidToken"),
            ("limit above 100", ("app.bsky.feed.getTimeline", {"limit": 101}, token, None,
                                 None), 400, "InvalidRequest"),
            ("limit 0", ("app.bsky.feed.getTimeline", {"limit": 0}, token, None, None),
             400, "InvalidRequest"),
            ("bad cursor", ("app.bsky.feed.getTimeline", {"cursor": "%%%"}, token, None, None),
             400, "InvalidRequest"),
            ("26 posts at once", ("app.bsky.feed.getPosts",
                                  {"uris": ["at://did:plc:x/app.bsky.feed.post/%d" % n
                                            for n in range(26)]}, token, None, None),
             400, "InvalidRequest"),
            ("unknown profile", ("app.bsky.actor.getProfile", {"actor": "nobody.example.com"},
                                 token, None, None), 400, "InvalidRequest"),
            ("body not JSON", ("com.atproto.server.createSession", None, None, "x", None),
             400, "InvalidRequest"),
        ]
        for name, arguments, status, error in cases:
            with self.subTest(name):
                self.assert_error(self.xrpc(*arguments), status, error)

    def test_rate_limit_headers_count_down_and_refuse_past_the_limit(self):
        self.assertEqual(200, self.sim.control("POST", "/_sim/rate_limit",
                                               {"limit": 2, "period": 300})[0])
        token = self.login()["accessJwt"]
        seen = []
        for _ in range(3):
            status, headers, value = self.xrpc("app.bsky.feed.getTimeline", None, token)
            seen.append((status, headers["ratelimit-remaining"]))
            self.assertEqual("2;w=300", headers["ratelimit-policy"])
            reset = int(headers["ratelimit-reset"])
            self.assertTrue(time.time() - 1 <= reset <= time.time() + 301, reset)
        self.assertEqual([(200, "1"), (200, "0"), (429, "0")], seen)
        self.assertEqual("RateLimitExceeded", value["error"])

    def test_rate_limit_fault_answers_429_with_the_reset_ahead(self):
        self.sim.control("POST", "/_sim/faults", {"path": "/xrpc/app.bsky.feed.getTimeline",
                                                  "type": "rate_limit", "seconds": 90,
                                                  "count": 1})
        status, headers, value = self.xrpc("app.bsky.feed.getTimeline", None,
                                           self.login()["accessJwt"])
        self.assertEqual((429, "RateLimitExceeded", "0"),
                         (status, value["error"], headers["ratelimit-remaining"]))
        self.assertGreater(int(headers["ratelimit-reset"]), time.time() + 60)


class IdentityTest(BlueskyTestCase):
    def test_resolve_handle(self):
        handle = self.info["handle"]
        cases = [
            ("the handle", handle, 200, None),
            ("another case", handle.upper(), 200, None),
            ("a leading @", "@" + handle, 400, "InvalidRequest"),
            ("no such handle", "nobody." + handle, 400, "HandleNotFound"),
            ("one label", "alice", 400, "InvalidRequest"),
        ]
        for name, given, status, error in cases:
            with self.subTest(name):
                answer = self.xrpc("com.atproto.identity.resolveHandle", {"handle": given})
                if error:
                    self.assert_error(answer, status, error)
                else:
                    self.assertEqual((200, {"did": self.info["did"]}), (answer[0], answer[2]))

    def test_did_document_names_the_handle_and_this_server_as_the_pds(self):
        did = self.info["did"]
        status, _, data = self.sim.get("/" + did)
        self.assertEqual(200, status)
        document = json.loads(data)
        self.assertEqual(did, document["id"])
        self.assertIn("at://" + self.info["handle"], document["alsoKnownAs"])
        services = {s["id"]: s for s in document["service"]}
        self.assertEqual(self.info["base_url"], services["#atproto_pds"]["serviceEndpoint"])
        self.assertEqual(404, self.sim.get("/did:plc:aaaaaaaaaaaaaaaaaaaaaaaa")[0])


class SessionTest(BlueskyTestCase):
    def test_create_session_takes_the_password_or_an_app_password(self):
        info = self.info
        cases = [
            ("password by handle", info["handle"], info["password"], 200),
            ("app password by handle", info["handle"], info["app_password"], 200),
            ("app password by did", info["did"], info["app_password"], 200),
            ("wrong password", info["handle"], "xxxx-xxxx-xxxx-xxxx", 401),
            ("unknown account", "nobody.example.com", info["password"], 401),
        ]
        for name, identifier, password, status in cases:
            with self.subTest(name):
                answer = self.xrpc("com.atproto.server.createSession",
                                   body={"identifier": identifier, "password": password})
                self.assertEqual(status, answer[0], answer[2])
                if status == 200:
                    self.assertEqual((info["did"], info["handle"]),
                                     (answer[2]["did"], answer[2]["handle"]))
                    self.assertEqual(200, self.xrpc("com.atproto.server.getSession", None,
                                                    answer[2]["accessJwt"])[0])
                else:
                    self.assertEqual("AuthenticationRequired", answer[2]["error"])
        self.assert_error(self.xrpc("com.atproto.server.createSession",
                                    body={"identifier": info["handle"]}), 400, "InvalidRequest")

    def test_expired_access_token_is_400_and_refresh_rotates_the_pair(self):
        self.assertEqual(200, self.sim.control("POST", "/_sim/session_lifetime",
                                               {"seconds": 0})[0])
        first = self.login()
        self.assert_error(self.xrpc("app.bsky.feed.getTimeline", None, first["accessJwt"]),
                          400, "ExpiredToken")
        self.sim.control("POST", "/_sim/session_lifetime", {"seconds": 3600})
        status, _, second = self.xrpc("com.atproto.server.refreshSession", None,
                                      first["refreshJwt"], method="POST")
        self.assertEqual(200, status, second)
        self.assertNotEqual(first["refreshJwt"], second["refreshJwt"])
        self.assertEqual(200, self.xrpc("app.bsky.feed.getTimeline", None,
                                        second["accessJwt"])[0])
        self.assert_error(self.xrpc("com.atproto.server.refreshSession", None,
                                    first["refreshJwt"], method="POST"), 400, "ExpiredToken")
        # The refresh token is no access token, nor the other way round.
        self.assert_error(self.xrpc("app.bsky.feed.getTimeline", None, second["refreshJwt"]),
                          401, "InvalidToken")
        self.assert_error(self.xrpc("com.atproto.server.refreshSession", None,
                                    second["accessJwt"], method="POST"), 401, "InvalidToken")

    def test_delete_session_kills_the_refresh_token(self):
        session = self.login()
        status, _, value = self.xrpc("com.atproto.server.deleteSession", None,
                                     session["refreshJwt"], method="POST")
        self.assertEqual((200, None), (status, value))
        self.assert_error(self.xrpc("com.atproto.server.refreshSession", None,
                                    session["refreshJwt"], method="POST"), 400, "ExpiredToken")


class FeedTest(BlueskyTestCase):
    def feed(self, nsid="app.bsky.feed.getTimeline", **params):
        token = self.login()["accessJwt"]
        items, cursor = [], None
        while True:
            value = self.ok(nsid, dict(params, **({"cursor": cursor} if cursor else {})),
                            token)
            items += value["feed"]
            cursor = value.get("cursor")
            if not cursor:
                return items

    def test_pages_join_newest_first_without_gaps_or_repeats(self):
        whole = self.ok("app.bsky.feed.getTimeline", {"limit": 100})["feed"]
        self.assertNotIn("cursor", self.ok("app.bsky.feed.getTimeline", {"limit": 100}))
        for limit in (1, 3, 7):
            with self.subTest(limit=limit):
                paged = self.feed(limit=limit)
                self.assertEqual(whole, paged)
        times = [i.get("reason", i["post"])["indexedAt"] for i in whole]
        self.assertEqual(sorted(times, reverse=True), times)
        self.assertEqual(len(times) - 1, len(set(times)), "two items share one indexedAt")

    def test_default_page_is_50_and_the_cursor_leads_on(self):
        self.sim.control("POST", "/_sim/statuses", {"timeline": "home", "statuses": [
            {"text": "filler %d" % n} for n in range(40)]})
        first = self.ok("app.bsky.feed.getTimeline")
        self.assertEqual(50, len(first["feed"]))
        self.assertEqual(len(self.feed()) - 50, len(self.ok(
            "app.bsky.feed.getTimeline", {"cursor": first["cursor"], "limit": 100})["feed"]))

    def test_start_state_holds_the_kinds_of_post_a_reader_meets(self):
        feed = self.feed()
        reposts = [i for i in feed if "reason" in i]
        self.assertEqual(["app.bsky.feed.defs#reasonRepost"],
                         [i["reason"]["$type"] for i in reposts])
        self.assertEqual(feed[-1]["post"]["uri"], reposts[0]["post"]["uri"],
                         "the repost is of the oldest post")
        records = [i["post"]["record"] for i in feed]
        images = [r["embed"] for r in records if r.get("embed", {}).get("$type") ==
                  "app.bsky.embed.images"]
        self.assertEqual([["Snow on the hills of Hokkaido", "A fox in the snow"]],
                         [[m["alt"] for m in e["images"]] for e in images])
        quotes = [i["post"] for i in feed if i["post"].get("embed", {}).get("$type") ==
                  "app.bsky.embed.record#view"]
        self.assertEqual(1, len(quotes))
        self.assertEqual("Worth reading again", quotes[0]["record"]["text"])
        parents = [i["reply"]["parent"] for i in feed if "reply" in i]
        self.assertEqual(["app.bsky.feed.defs#notFoundPost", "app.bsky.feed.defs#postView"],
                         sorted(p["$type"] for p in parents))
        self.assertNotIn("消しました", [r["text"] for r in records])
        for item in feed:
            post = item["post"]
            self.assertTrue(post["uri"].startswith("at://did:plc:"), post["uri"])
            self.assertEqual("app.bsky.feed.post", post["record"]["$type"])
            self.assertEqual({"did", "handle", "displayName", "avatar"},
                             {"did", "handle", "displayName", "avatar"} & set(post["author"]))

    def test_control_adds_posts_reposts_and_deletes(self):
        added = self.sim.control("POST", "/_sim/statuses", {"timeline": "home", "statuses": [
            {"text": "brand new", "user": "lin_c"}]})[1]["ids"]
        oldest = self.feed()[-1]["post"]
        self.assertEqual("brand new", self.feed()[0]["post"]["record"]["text"])
        holder = [s for s in self.feed() if s["post"]["uri"] == oldest["uri"]]
        self.assertEqual(2, len(holder))
        status_id = [i for i in added][0]
        self.sim.control("POST", "/_sim/statuses", {"timeline": "home", "statuses": [
            {"repost_of": status_id, "user": "yuki_m"}]})
        top = self.feed()[0]
        self.assertEqual(("brand new", "yuki-m.bsky.sim"),
                         (top["post"]["record"]["text"], top["reason"]["by"]["handle"]))
        uri = top["post"]["uri"]
        self.assertEqual(1, len(self.ok("app.bsky.feed.getPosts", {"uris": [uri]})["posts"]))
        self.assertEqual(200, self.sim.control("POST", "/_sim/posts/delete",
                                               {"id": status_id})[0])
        self.assertEqual([], self.ok("app.bsky.feed.getPosts", {"uris": [uri]})["posts"])
        self.assertNotIn("brand new", [i["post"]["record"]["text"] for i in self.feed()])

    def test_lists_and_their_feeds(self):
        lists = self.ok("app.bsky.graph.getLists", {"actor": self.info["handle"]})["lists"]
        self.assertEqual(["News & 天気", "Tech", "友達"], [e["name"] for e in lists])
        tech = self.feed("app.bsky.feed.getListFeed", list=lists[1]["uri"], limit=2)
        handles = {i["post"]["author"]["handle"] for i in tech}
        self.assertEqual({"sakura-dev.bsky.sim", "tech-daily.bsky.sim", "lin-c.bsky.sim",
                          "kenji-t.bsky.sim"}, handles)
        self.assert_error(self.xrpc("app.bsky.feed.getListFeed",
                                    {"list": lists[1]["uri"] + "x"},
                                    self.login()["accessJwt"]), 400, "InvalidRequest")

    def test_notifications_by_reason_and_their_posts(self):
        quoted = self.sim.control("POST", "/_sim/statuses", {"user": "corvane_demo",
                                                             "text": "mine"})[1]["ids"][0]
        self.sim.control("POST", "/_sim/statuses", {"timelines": ["home", "mentions"],
                                                    "text": "look at this", "quote_of": quoted})
        every = self.ok("app.bsky.notification.listNotifications", {"limit": 100})
        reasons = {n["reason"] for n in every["notifications"]}
        self.assertEqual({"mention", "reply", "quote", "like", "follow", "repost"}, reasons)
        chosen = self.ok("app.bsky.notification.listNotifications",
                         {"reasons": ["mention", "reply"]})["notifications"]
        self.assertEqual({"mention", "reply"}, {n["reason"] for n in chosen})
        uris = [n["uri"] for n in chosen]
        posts = self.ok("app.bsky.feed.getPosts", {"uris": uris})["posts"]
        self.assertEqual(uris, [p["uri"] for p in posts])

    def test_profile_and_avatars_decode_by_content(self):
        for handle, magic in (("hanako-y.bsky.sim", b"\x89PNG"), ("kenji-t.bsky.sim", b"RIFF")):
            with self.subTest(handle):
                profile = self.ok("app.bsky.actor.getProfile", {"actor": handle})
                self.assertEqual(handle, profile["handle"])
                self.assertTrue(profile["avatar"].endswith("@jpeg"))
                status, headers, data = self.sim.get(profile["avatar"])
                self.assertEqual((200, magic), (status, data[:4]))


class DemoTest(unittest.TestCase):
    def test_demo_posts_of_every_kind_reach_the_following_feed(self):
        sim = Sim("--exit-after", "60", "--flavour", "bluesky", "--demo", "--demo-interval",
                  "0.05", "--seed", "7")
        try:
            while len([line for line in sim.lines if line.startswith("demo: ")]) < 40:
                time.sleep(0.05)
            info = sim.control("GET", "/_sim/info")[1]
            _, _, data = sim.request("POST", "/xrpc/com.atproto.server.createSession",
                                     body={"identifier": info["handle"],
                                           "password": info["app_password"]})
            auth = {"Authorization": "Bearer " + json.loads(data)["accessJwt"]}
            status, _, data = sim.request("GET", "/xrpc/app.bsky.feed.getTimeline?limit=40",
                                          headers=auth)
        finally:
            sim.stop()
        self.assertEqual(200, status, data)
        feed = json.loads(data)["feed"]
        kinds = {"repost" if "reason" in item else "reply" if "reply" in item else
                 "image" if "embed" in item["post"] else "text" for item in feed}
        self.assertEqual({"repost", "reply", "image", "text"}, kinds)


if __name__ == "__main__":
    unittest.main()
