# SPDX-License-Identifier: MIT
"""The GNU social flavour: its paths, its PIN flow without the account in the answer, its
documents and quirks."""

import re
import time
import unittest
import xml.etree.ElementTree as ET
from urllib.parse import parse_qsl

from simtest import Sim, SimTestCase, simulator


class GnuSocialTestCase(SimTestCase):
    """Against the simulator answering as a GNU social server."""

    HOME = "/api/statuses/home_timeline.xml"
    MENTIONS = "/api/statuses/mentions.xml"
    NEWS = "/api/corvane_demo/lists/40100003/statuses.xml"

    def shared(self):
        return simulator("gnusocial")

    def tree(self, path, params=None):
        """The answer's root; the undeclared statusnet: prefix is renamed so that ElementTree
        reads it."""
        status, _, body = self.sim.api(path, params)
        self.assertEqual(200, status, body)
        return ET.fromstring(body.replace(b"statusnet:", b"statusnet_"))

    def ids(self, path, params=None):
        root = self.tree(path, params)
        statuses = root if root.tag == "statuses" else root.find("statuses")
        return [s.findtext("id") for s in statuses.findall("status")]

    def add(self, timeline, statuses):
        status, answer = self.sim.control("POST", "/_sim/statuses",
                                          {"timeline": timeline, "statuses": statuses})
        self.assertEqual(200, status, answer)
        return answer["ids"]


class GnuSocialPathTest(GnuSocialTestCase):
    def test_api_prefix_without_segment_and_the_old_paths_gone(self):
        gnu, twitter = self.sim, simulator("twitter")
        cases = [
            (gnu, "/api/statuses/home_timeline.xml", 200),
            (gnu, "/api/statuses/mentions.xml", 200),
            (gnu, "/api/corvane_demo/lists/40100001/statuses.xml", 200),
            (gnu, "/api/account/verify_credentials.xml", 200),
            (gnu, "/1/statuses/home_timeline.xml", 404),
            (gnu, "/1/statuses/mentions.xml", 404),
            (gnu, "/1/corvane_demo/lists/40100001/statuses.xml", 404),
            (gnu, "/1/corvane_demo/lists.xml", 404),
            (gnu, "/api/1/statuses/home_timeline.xml", 404),
            (gnu, "/oauth/request_token", 404),
            (gnu, "/oauth/access_token", 404),
            (twitter, "/1/account/verify_credentials.xml", 404),
            (twitter, "/api/statuses/home_timeline.xml", 404),
        ]
        for sim, path, expected in cases:
            with self.subTest(sim=sim.base, path=path):
                self.assertEqual(expected, sim.api(path)[0])
        self.assertEqual(404, self.sim.get("/oauth/authorize?oauth_token=x")[0])

    def test_version_answers_unsigned_where_clients_ask_what_a_server_speaks(self):
        cases = [
            (self.sim, "/api/statusnet/version.xml", 200),
            (self.sim, "/api/v1/instance", 404),
            (simulator("twitter"), "/api/statusnet/version.xml", 404),
            (simulator("mastodon"), "/api/statusnet/version.xml", 404),
        ]
        for sim, path, expected in cases:
            with self.subTest(flavour=sim.control("GET", "/_sim/info")[1]["flavour"],
                              path=path):
                status, _, body = sim.get(path)
                self.assertEqual(expected, status)
                if status == 200:
                    self.assertRegex(ET.fromstring(body).text, r"^\d+\.\d+\.\d+$")

    def test_info_tells_the_flavour_and_what_a_user_types_as_the_api_base(self):
        cases = [(simulator("twitter"), "twitter", "", "1"),
                 (simulator("gnusocial"), "gnusocial", "/api", "")]
        for sim, flavour, path, segment in cases:
            with self.subTest(flavour):
                info = sim.control("GET", "/_sim/info")[1]
                self.assertEqual((sim.base, flavour, sim.base + path, segment),
                                 (info["base_url"], info["flavour"], info["api_base"],
                                  info["version_segment"]))

    def test_lists_answer_is_broken_as_on_the_server(self):
        for owner in ("corvane_demo", "nobody_here"):
            with self.subTest(owner):
                status, _, body = self.sim.api("/api/%s/lists.xml" % owner)
                self.assertEqual((404, b"No such user."), (status, body))
        self.assertEqual(401, self.sim.get("/api/corvane_demo/lists.xml")[0])


class GnuSocialPinFlowTest(GnuSocialTestCase):
    def test_pin_buys_a_bare_token_and_verify_credentials_names_the_account(self):
        status, _, body = self.sim.get(self.sim.sign("/api/oauth/request_token",
                                                     callback_uri="oob"))
        self.assertEqual(200, status, body)
        request = dict(parse_qsl(body.decode()))
        status, _, page = self.sim.get("/api/oauth/authorize?oauth_token="
                                       + request["oauth_token"])
        self.assertEqual(200, status)
        pin = re.search(r"<code>(\d{7})</code>", page.decode()).group(1)
        status, _, body = self.sim.get(self.sim.sign(
            "/api/oauth/access_token", request["oauth_token"], request["oauth_token_secret"],
            params={"oauth_verifier": pin}))
        self.assertEqual(200, status, body)
        pairs = parse_qsl(body.decode(), strict_parsing=True)
        self.assertEqual(["oauth_token", "oauth_token_secret"], [name for name, _ in pairs])
        access = dict(pairs)

        status, _, body = self.sim.get(self.sim.sign("/api/account/verify_credentials.xml",
                                                     access["oauth_token"],
                                                     access["oauth_token_secret"]))
        self.assertEqual(200, status, body)
        user = ET.fromstring(body)
        self.assertEqual(("user", "95310001", "corvane_demo"),
                         (user.tag, user.findtext("id"), user.findtext("screen_name")))

        status, _, body = self.sim.get(self.sim.sign("/api/account/verify_credentials.xml",
                                                     request["oauth_token"],
                                                     request["oauth_token_secret"]))
        self.assertEqual(401, status)
        self.assert_error_document(body, "/api/account/verify_credentials.xml")

    def test_request_token_needs_a_signed_oob_or_url_callback(self):
        path = "/api/oauth/request_token"
        refused = (400, "text/plain", b"You must provide a valid URL or 'oob' in oauth_callback.")
        bad_signature = (401, "text/plain", b"Failed to validate oauth signature and token")
        cases = [
            ("no callback", self.sim.sign(path), refused),
            ("empty callback", self.sim.sign(path, callback_uri=""), refused),
            ("callback no URL", self.sim.sign(path, callback_uri="not a url"), refused),
            # The callback is checked before the signature, as on the server.
            ("no callback, bad signature", self.sim.sign(path, consumer_secret="x" * 40),
             refused),
            ("callback outside the signature", self.sim.sign(path) + "&oauth_callback=oob",
             bad_signature),
            ("oob", self.sim.sign(path, callback_uri="oob"), None),
            ("URL", self.sim.sign(path, callback_uri="https://client.example/done"), None),
        ]
        for name, url, expected in cases:
            with self.subTest(name):
                status, headers, body = self.sim.get(url)
                if expected is None:
                    self.assertEqual(200, status, body)
                    self.assertIn("oauth_token", dict(parse_qsl(body.decode())))
                else:
                    self.assertEqual(expected, (status, headers.get_content_type(), body))
        # The original service takes a request token with or without one.
        for options in ({}, {"callback_uri": "oob"}):
            with self.subTest(flavour="twitter", **options):
                twitter = simulator("twitter")
                status, _, body = twitter.get(twitter.sign("/oauth/request_token", **options))
                self.assertEqual(200, status, body)


class GnuSocialDocumentTest(GnuSocialTestCase):
    def test_text_is_escaped_once_on_one_line(self):
        cases = [
            ("markup", {"text": 'a<b & "c" > d'}, "a&lt;b &amp; &quot;c&quot; &gt; d"),
            ("line feed and tab", {"text": "one\ntwo\tthree"}, "one two three"),
            ("carriage return", {"text": "crlf\r\nend"}, "crlf  end"),
            ("typed entity", {"text": "&amp;"}, "&amp;amp;"),
            ("raw", {"raw_text": "&#12354;\n&amp;lt;"}, "&#12354;\n&amp;lt;"),
        ]
        ids = self.add("home", [fields for _, fields, _ in cases])
        _, _, body = self.sim.api(self.HOME)
        for (name, _, expected), status_id in zip(cases, ids):
            with self.subTest(name):
                self.assertIn("<id>%s</id>\n  <text>%s</text>" % (status_id, expected),
                              body.decode())

    def test_statuses_carry_an_undeclared_statusnet_element_after_the_user(self):
        self.add("home", [{"text": "with user"}])
        self.add("list:news", [{"text": "nobody", "user": None}])
        for path in (self.HOME, self.MENTIONS, self.NEWS):
            with self.subTest(path):
                _, _, body = self.sim.api(path)
                self.assertNotIn(b"xmlns:statusnet", body)
                with self.assertRaisesRegex(ET.ParseError, "unbound prefix"):
                    ET.fromstring(body)
                for status in self.tree(path).iter("status"):
                    tags = [c.tag for c in status]
                    anchor = tags.index("user") if "user" in tags else tags.index("retweeted")
                    self.assertEqual("statusnet_html", tags[anchor + 1])
                    self.assertTrue(status.findtext("statusnet_html"))
                    self.assertRegex(status.findtext("id"), r"^[1-9][0-9]*$")

    def test_list_timeline_is_wrapped_and_always_its_newest_twenty(self):
        newest = list(reversed(self.add("list:news",
                                        [{"text": "n%d" % i} for i in range(25)])))[:20]
        root = self.tree(self.NEWS)
        self.assertEqual("statuses_list", root.tag)
        self.assertEqual(["statuses", "next_cursor", "previous_cursor"], [c.tag for c in root])
        self.assertEqual("array", root.find("statuses").get("type"))
        self.assertEqual(("0", "0"), (root.findtext("next_cursor"),
                                      root.findtext("previous_cursor")))
        for params in ({}, {"since_id": newest[0]}, {"since_id": newest[3], "count": "200"},
                       {"count": "5"}):
            with self.subTest(params=params):
                self.assertEqual(newest, self.ids(self.NEWS, params))

    def test_mentions_forget_a_since_id_the_server_does_not_know(self):
        mentions = self.ids(self.MENTIONS)
        home = self.ids(self.HOME, {"count": "200"})
        home_only = next(i for i in home if i not in mentions and int(i) < int(mentions[0]))
        unknown_new = str(int(home[0]) + 1)
        cases = [
            (self.MENTIONS, mentions[1], mentions[:1]),
            (self.MENTIONS, mentions[0], []),
            (self.MENTIONS, home_only, [i for i in mentions if int(i) > int(home_only)]),
            (self.MENTIONS, "1", mentions),
            (self.MENTIONS, unknown_new, mentions),
            (self.HOME, home[3], home[:3]),
            (self.HOME, unknown_new, []),
        ]
        for path, since, expected in cases:
            with self.subTest(path=path, since=since):
                self.assertEqual(expected, self.ids(path, {"since_id": since}))


class GnuSocialServiceTest(GnuSocialTestCase):
    def test_failed_signature_and_replayed_nonce_get_the_error_document(self):
        token, secret = self.sim.access()
        signed = self.sim.sign(self.HOME, token, secret)
        self.assertEqual(200, self.sim.get(signed)[0])
        cases = {
            "replayed nonce": signed,
            "wrong token secret": self.sim.sign(self.HOME, token, "z" * 40),
            "unsigned": self.sim.base + self.HOME,
        }
        for name, url in cases.items():
            with self.subTest(name):
                status, _, body = self.sim.get(url)
                self.assertEqual(401, status)
                self.assert_error_document(body, self.HOME)
        self.assertEqual(401, self.sim.get(self.sim.sign("/api/oauth/request_token",
                                                         consumer_secret="x" * 40,
                                                         callback_uri="oob"))[0])

    def test_faults_and_log_match_the_real_path(self):
        path = "/api/oauth/request_token"
        self.sim.control("POST", "/_sim/faults",
                         {"path": "/api/oauth/*", "type": "large", "mb": 1, "count": 1})
        self.assertEqual(1024 * 1024,
                         len(self.sim.get(self.sim.sign(path, callback_uri="oob"))[2]))
        self.assertLess(len(self.sim.get(self.sim.sign(path, callback_uri="oob"))[2]), 1024)
        log = self.sim.control("GET", "/_sim/log?path=/api/oauth/*")[1]["requests"]
        self.assertEqual([(path, "large", 200, True), (path, None, 200, True)],
                         [(e["path"], e["fault"], e["status"], e["verified"]) for e in log])

    def test_demo_posts_into_the_api_timeline(self):
        sim = Sim("--exit-after", "60", "--flavour", "gnusocial", "--demo",
                  "--demo-interval", "0.1")
        try:
            deadline = time.monotonic() + 20
            while not any(line.startswith("demo:") for line in sim.lines):
                self.assertLess(time.monotonic(), deadline)
                time.sleep(0.05)
            new_id = [l for l in sim.lines if l.startswith("demo:")][-1].split()[1]
            _, _, body = sim.api(self.HOME, {"count": "200"})
            self.assertIn(("<id>%s</id>" % new_id).encode(), body)
        finally:
            sim.stop()

if __name__ == "__main__":
    unittest.main()
