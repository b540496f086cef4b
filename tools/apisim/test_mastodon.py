# SPDX-License-Identifier: MIT
"""The mastodon flavour: registration, authorization with PKCE and its refusals, bearer tokens,
the timelines, notifications and lists, paging, rate limits and the statuses' shape."""

import base64
import calendar
import hashlib
import http.client
import json
import re
import secrets
import time
import unittest
from urllib.parse import parse_qs, urlencode, urlsplit

from simtest import Sim, SimTestCase, simulator

LOOPBACK = "http://127.0.0.1/callback"
OOB = "urn:ietf:wg:oauth:2.0:oob"


def challenge_for(verifier):
    digest = hashlib.sha256(verifier.encode()).digest()
    return base64.urlsafe_b64encode(digest).rstrip(b"=").decode()


def reset_time(headers):
    """The reset as calendar seconds; the server writes it with microseconds."""
    whole, fraction = re.fullmatch(r"(.{19})\.(\d{6})Z", headers["X-RateLimit-Reset"]).groups()
    return calendar.timegm(time.strptime(whole, "%Y-%m-%dT%H:%M:%S")) + int(fraction) / 1e6


class MastodonTestCase(SimTestCase):
    """Against the simulator answering as a Mastodon server."""

    def shared(self):
        return simulator("mastodon")

    def setUp(self):
        super().setUp()
        self.info = self.sim.control("GET", "/_sim/info")[1]

    def bearer(self, path, token=None, params=None):
        """GET with a bearer token (the demo account's by default): (status, headers, JSON)."""
        token = self.info["access_token"] if token is None else token
        target = path + ("?" + urlencode(params) if params else "")
        status, headers, body = self.sim.get(target,
                                             headers={"Authorization": "Bearer " + token})
        return status, headers, json.loads(body)

    def ok(self, path, params=None, token=None):
        status, _, value = self.bearer(path, token, params)
        self.assertEqual(200, status, value)
        return value

    def ids(self, path, params=None):
        return [item["id"] for item in self.ok(path, params)]

    def add(self, timeline, statuses):
        status, answer = self.sim.control("POST", "/_sim/statuses",
                                          {"timeline": timeline, "statuses": statuses})
        self.assertEqual(200, status, answer)
        return answer["ids"]

    def register(self, redirect_uris=(OOB, LOOPBACK), scopes="read"):
        status, _, body = self.sim.request("POST", "/api/v1/apps", {
            "client_name": "Corvane", "redirect_uris": list(redirect_uris), "scopes": scopes,
            "website": "https://corvane.example"})
        self.assertEqual(200, status, body)
        return json.loads(body)

    def approve(self, app, redirect_uri, **extra):
        """Approves an authorization request straight away; returns the answer."""
        params = dict({"response_type": "code", "client_id": app["client_id"],
                       "redirect_uri": redirect_uri, "_sim_approve": "1"}, **extra)
        return self.sim.get("/oauth/authorize?" + urlencode(params))

    def code_by_loopback(self, app, redirect_uri="http://127.0.0.1:41234/callback", **extra):
        status, headers, body = self.approve(app, redirect_uri, **extra)
        self.assertEqual(302, status, body)
        location = headers["Location"]
        self.assertTrue(location.startswith(redirect_uri + "?"), location)
        return parse_qs(urlsplit(location).query)["code"][0]

    def token(self, form=None, json_body=None, headers=None):
        status, _, body = self.sim.request("POST", "/oauth/token", json_body,
                                           headers=headers, form=form)
        return status, json.loads(body)

    def user_token(self, app, scope="read"):
        verifier = secrets.token_urlsafe(48)
        redirect = "http://127.0.0.1:41234/callback"
        code = self.code_by_loopback(app, redirect, scope=scope,
                                     code_challenge=challenge_for(verifier),
                                     code_challenge_method="S256")
        status, answer = self.token(json_body={
            "grant_type": "authorization_code", "code": code, "client_id": app["client_id"],
            "client_secret": app["client_secret"], "redirect_uri": redirect,
            "code_verifier": verifier})
        self.assertEqual(200, status, answer)
        return answer["access_token"]


class MastodonPathTest(MastodonTestCase):
    def test_instance_answers_json_and_the_xml_paths_are_gone(self):
        status, headers, body = self.sim.get("/api/v1/instance")
        self.assertEqual((200, "application/json"), (status, headers.get_content_type()))
        instance = json.loads(body)
        self.assertRegex(instance["version"], r"^4\.3\.\d+$")
        self.assertEqual(urlsplit(self.sim.base).netloc, instance["uri"])
        for path in ("/api/statusnet/version.xml", "/1/statuses/home_timeline.xml",
                     "/api/statuses/home_timeline.xml", "/oauth/request_token",
                     "/api/v1/timelines/public_not_here"):
            with self.subTest(path):
                self.assertEqual(404, self.sim.get(path)[0])
        self.assertEqual((self.sim.base, "mastodon", self.sim.base, ""),
                         (self.info["base_url"], self.info["flavour"], self.info["api_base"],
                          self.info["version_segment"]))
        self.assertEqual("", self.info["access_token_secret"])

    def test_start_lines_name_the_demo_app_and_a_token_without_secret(self):
        sim = self.sim
        deadline = time.monotonic() + 10
        while len(sim.lines) < 5:
            self.assertLess(time.monotonic(), deadline)
            time.sleep(0.05)
        text = "".join(sim.lines)
        self.assertIn("API base (mastodon): %s\n" % sim.base, text)
        self.assertIn("consumer key: %s\n" % self.info["consumer_key"], text)
        self.assertIn("account: corvane_demo (id 95310001), access token %s, secret \n"
                      % self.info["access_token"], text)
        # The demo app takes both the typed code and the loopback redirect.
        self.assertEqual(302, self.approve({"client_id": self.info["consumer_key"]},
                                           "http://127.0.0.1:5000/callback")[0])
        self.assertEqual(200, self.approve({"client_id": self.info["consumer_key"]}, OOB)[0])

    def test_avatars_are_served_as_png_and_webp(self):
        accounts = {s["account"]["username"]: s["account"]["avatar_static"]
                    for s in self.ok("/api/v1/timelines/home", {"limit": "40"})}
        cases = [("hanako_y", "image/png", b"\x89PNG"), ("kenji_t", "image/webp", b"RIFF")]
        for name, kind, magic in cases:
            with self.subTest(name):
                status, headers, body = self.sim.get(accounts[name])
                self.assertEqual((200, kind), (status, headers.get_content_type()))
                self.assertTrue(body.startswith(magic))
                if kind == "image/webp":
                    self.assertEqual(b"WEBP", body[8:12])


class MastodonRegistrationTest(MastodonTestCase):
    def test_refusals_as_the_server_words_them(self):
        blank_name = "Validation failed: Application name can't be blank"
        cases = [
            ("no name", {"redirect_uris": OOB}, blank_name),
            ("blank name", {"client_name": " ", "redirect_uris": OOB}, blank_name),
            ("no redirect", {"client_name": "Corvane"},
             "Validation failed: Redirect URI can't be blank"),
            ("neither", {}, blank_name + ", Redirect URI can't be blank"),
            ("empty array", {"client_name": "Corvane", "redirect_uris": []},
             "Validation failed: Redirect URI can't be blank"),
            ("relative", {"client_name": "Corvane", "redirect_uris": "/callback"},
             "Validation failed: Redirect URI must be an absolute URI."),
            ("no scheme", {"client_name": "Corvane", "redirect_uris": "127.0.0.1/callback"},
             "Validation failed: Redirect URI must be an absolute URI."),
            ("one bad of two", {"client_name": "Corvane",
                                "redirect_uris": [OOB, "callback"]},
             "Validation failed: Redirect URI must be an absolute URI."),
            ("fragment", {"client_name": "Corvane", "redirect_uris": LOOPBACK + "#x"},
             "Validation failed: Redirect URI cannot contain a fragment."),
            ("unknown scope", {"client_name": "Corvane", "redirect_uris": OOB,
                               "scopes": "read everything"},
             "Validation failed: Scopes doesn't match configured on the server."),
            ("long name", {"client_name": "C" * 61, "redirect_uris": OOB},
             "Validation failed: Application name is too long (maximum is 60 characters)"),
        ]
        for name, fields, error in cases:
            for encoding in ("json", "form"):
                if encoding == "form" and isinstance(fields.get("redirect_uris"), list):
                    continue
                with self.subTest(name, encoding=encoding):
                    if encoding == "json":
                        status, _, body = self.sim.request("POST", "/api/v1/apps", fields)
                    else:
                        status, _, body = self.sim.request("POST", "/api/v1/apps", form=fields)
                    self.assertEqual((422, {"error": error}), (status, json.loads(body)))

    def test_redirect_uris_as_array_lines_or_form_array(self):
        both = [OOB, LOOPBACK]
        cases = [
            ("json array", {"json": {"client_name": "Corvane", "redirect_uris": both}}),
            ("json lines", {"json": {"client_name": "Corvane", "redirect_uris": "\n".join(both)}}),
            ("form lines", {"form": {"client_name": "Corvane", "redirect_uris": "\n".join(both)}}),
            ("form array", {"form": [("client_name", "Corvane"), ("redirect_uris[]", OOB),
                                     ("redirect_uris[]", LOOPBACK)]}),
        ]
        for name, request in cases:
            with self.subTest(name):
                status, _, body = self.sim.request("POST", "/api/v1/apps", request.get("json"),
                                                   form=request.get("form"))
                self.assertEqual(200, status, body)
                app = json.loads(body)
                self.assertEqual((both, "\n".join(both), ["read"], "Corvane"),
                                 (app["redirect_uris"], app["redirect_uri"], app["scopes"],
                                  app["name"]))
                self.assertTrue(app["client_id"] and app["client_secret"])
                self.assertEqual(200, self.approve(app, OOB)[0])

    def test_unreadable_json_body_is_refused(self):
        connection = http.client.HTTPConnection("127.0.0.1", self.sim.port, timeout=10)
        try:
            connection.request("POST", "/api/v1/apps", body=b"client_name=Corvane",
                               headers={"Content-Type": "application/json"})
            response = connection.getresponse()
            status, body = response.status, response.read()
        finally:
            connection.close()
        self.assertEqual(400, status)
        self.assertIn("error", json.loads(body))


class MastodonAuthorizeTest(MastodonTestCase):
    def test_loopback_redirect_may_differ_in_its_port_only(self):
        app = self.register([OOB, LOOPBACK, "http://example.com/callback"])
        cases = [
            ("any port", "http://127.0.0.1:54321/callback", True),
            ("as registered", LOOPBACK, True),
            ("another path", "http://127.0.0.1:54321/other", False),
            ("trailing slash", "http://127.0.0.1:54321/callback/", False),
            ("localhost is no IP literal", "http://localhost:54321/callback", False),
            ("another loopback address", "http://127.0.0.2:54321/callback", False),
            ("a query", "http://127.0.0.1:54321/callback?x=1", False),
            ("https", "https://127.0.0.1:54321/callback", False),
            ("user info", "http://user@127.0.0.1:54321/callback", False),
            ("not loopback", "http://example.com:8080/callback", False),
        ]
        for name, redirect, accepted in cases:
            with self.subTest(name):
                status, headers, body = self.approve(app, redirect, state="s1")
                if accepted:
                    self.assertEqual(302, status, body)
                    query = parse_qs(urlsplit(headers["Location"]).query)
                    self.assertTrue(headers["Location"].startswith(redirect + "?"))
                    self.assertEqual(["s1"], query["state"])
                else:
                    self.assertEqual(400, status)
                    self.assertIn(b"invalid_redirect_uri", body)

    def test_refusals_on_the_page_or_sent_to_the_redirect(self):
        app = self.register(scopes="read")
        redirect = "http://127.0.0.1:41000/callback"
        good = {"response_type": "code", "client_id": app["client_id"],
                "redirect_uri": redirect, "state": "xyz"}
        cases = [
            ("no client", {"client_id": None}, 400, "invalid_request"),
            ("unknown client", {"client_id": "nobody"}, 401, "invalid_client"),
            ("no redirect", {"redirect_uri": None}, 400, "invalid_redirect_uri"),
            ("response type", {"response_type": "token"}, 302, "unsupported_response_type"),
            ("scope beyond the app's", {"scope": "read write"}, 302, "invalid_scope"),
            ("plain challenge", {"code_challenge": "abc", "code_challenge_method": "plain"},
             302, "invalid_code_challenge_method"),
            ("challenge without method", {"code_challenge": "abc"}, 302,
             "invalid_code_challenge_method"),
            ("out of band error shown", {"redirect_uri": OOB, "scope": "write"}, 400,
             "invalid_scope"),
        ]
        for name, changes, expected_status, error in cases:
            with self.subTest(name):
                params = {k: v for k, v in dict(good, **changes).items() if v is not None}
                status, headers, body = self.sim.get("/oauth/authorize?" + urlencode(params))
                self.assertEqual(expected_status, status)
                if status == 302:
                    query = parse_qs(urlsplit(headers["Location"]).query)
                    self.assertEqual(([error], ["xyz"]), (query["error"], query["state"]))
                    self.assertNotIn("code", query)
                else:
                    self.assertIn(error.encode(), body)
        self.assertIsNone(self.sim.control("GET", "/_sim/authorization")[1].get("code"))

    def test_login_page_then_the_signed_in_page(self):
        app = self.register()
        redirect = "http://127.0.0.1:41000/callback"
        query = {"response_type": "code", "client_id": app["client_id"],
                 "redirect_uri": redirect, "state": "abc", "scope": "read"}
        status, _, page = self.sim.get("/oauth/authorize?" + urlencode(query))
        self.assertEqual(200, status)
        self.assertIn(b'name="password"', page)
        hidden = dict(re.findall(r'<input type="hidden" name="([^"]+)" value="([^"]*)">',
                                 page.decode()))
        self.assertEqual(query, hidden)

        form = dict(hidden, username="corvane_demo", password="wrong", decision="approve")
        status, _, page = self.sim.request("POST", "/oauth/authorize", form=form)
        self.assertEqual(200, status)
        self.assertIn(b'class="error"', page)

        form["password"] = self.info["password"]
        status, headers, _ = self.sim.request("POST", "/oauth/authorize", form=form)
        self.assertEqual(302, status)
        location = parse_qs(urlsplit(headers["Location"]).query)
        self.assertEqual(["abc"], location["state"])
        cookie = headers["Set-Cookie"].split(";")[0]
        authorization = self.sim.control("GET", "/_sim/authorization")[1]
        self.assertEqual((location["code"][0], redirect, False),
                         (authorization["code"], authorization["redirect_uri"],
                          authorization["used"]))

        status, _, page = self.sim.get("/oauth/authorize?" + urlencode(query),
                                       headers={"Cookie": cookie})
        self.assertNotIn(b'name="password"', page)
        cases = [("approve", "code"), ("deny", "error")]
        for decision, key in cases:
            with self.subTest(decision):
                status, headers, _ = self.sim.request(
                    "POST", "/oauth/authorize", form=dict(hidden, decision=decision),
                    headers={"Cookie": cookie})
                self.assertEqual(302, status)
                self.assertIn(key, parse_qs(urlsplit(headers["Location"]).query))
        status, _, page = self.sim.get("/oauth/authorize?" + urlencode(
            dict(query, force_login="true")), headers={"Cookie": cookie})
        self.assertIn(b'name="password"', page)

    def test_out_of_band_shows_the_code_on_a_page(self):
        app = self.register()
        status, _, page = self.approve(app, OOB)
        self.assertEqual(200, status)
        code = re.search(r'class="oauth-code" readonly type="text" value="([^"]+)"',
                         page.decode()).group(1)
        self.assertEqual((code, None),
                         tuple(self.sim.control("GET", "/_sim/authorization")[1][k]
                               for k in ("code", "location")))
        status, answer = self.token(form={
            "grant_type": "authorization_code", "code": code, "client_id": app["client_id"],
            "client_secret": app["client_secret"], "redirect_uri": OOB})
        self.assertEqual(200, status, answer)
        self.assertEqual(("Bearer", "read"), (answer["token_type"], answer["scope"]))
        self.assertEqual("corvane_demo", self.ok("/api/v1/accounts/verify_credentials",
                                                 token=answer["access_token"])["acct"])


class MastodonTokenTest(MastodonTestCase):
    def test_code_exchange_refusals_then_pkce_success_once(self):
        app, other = self.register(), self.register()
        verifier = secrets.token_urlsafe(48)
        redirect = "http://127.0.0.1:41234/callback"
        code = self.code_by_loopback(app, redirect, code_challenge=challenge_for(verifier),
                                     code_challenge_method="S256")
        good = {"grant_type": "authorization_code", "code": code, "client_id": app["client_id"],
                "client_secret": app["client_secret"], "redirect_uri": redirect,
                "code_verifier": verifier}
        cases = [
            ("no grant type", {"grant_type": None}, 400, "invalid_request"),
            ("password grant", {"grant_type": "password"}, 400, "unsupported_grant_type"),
            ("no verifier", {"code_verifier": None}, 400, "invalid_request"),
            ("no redirect", {"redirect_uri": None}, 400, "invalid_request"),
            ("wrong secret", {"client_secret": "x"}, 401, "invalid_client"),
            ("no secret", {"client_secret": None}, 401, "invalid_client"),
            ("other client", {"client_id": other["client_id"],
                              "client_secret": other["client_secret"]}, 400, "invalid_grant"),
            ("wrong verifier", {"code_verifier": secrets.token_urlsafe(48)}, 400,
             "invalid_grant"),
            ("the challenge as verifier", {"code_verifier": challenge_for(verifier)}, 400,
             "invalid_grant"),
            ("another port", {"redirect_uri": "http://127.0.0.1:41235/callback"}, 400,
             "invalid_grant"),
            ("unknown code", {"code": "nothing"}, 400, "invalid_grant"),
        ]
        for name, changes, expected_status, error in cases:
            with self.subTest(name):
                fields = {k: v for k, v in dict(good, **changes).items() if v is not None}
                status, answer = self.token(json_body=fields)
                self.assertEqual((expected_status, error), (status, answer["error"]))
                self.assertTrue(answer["error_description"])
        status, answer = self.token(form=good)
        self.assertEqual(200, status, answer)
        self.assertEqual("corvane_demo", self.ok("/api/v1/accounts/verify_credentials",
                                                 token=answer["access_token"])["acct"])
        self.assertEqual((400, "invalid_grant"), (self.token(json_body=good)[0],
                                                  self.token(json_body=good)[1]["error"]))

    def test_verifier_without_challenge_and_expired_codes_are_refused(self):
        app = self.register()
        redirect = "http://127.0.0.1:41234/callback"
        fields = {"grant_type": "authorization_code", "client_id": app["client_id"],
                  "client_secret": app["client_secret"], "redirect_uri": redirect}
        plain = self.code_by_loopback(app, redirect)
        status, answer = self.token(json_body=dict(fields, code=plain,
                                                   code_verifier=secrets.token_urlsafe(48)))
        self.assertEqual((400, "invalid_grant"), (status, answer["error"]))
        self.assertEqual(200, self.token(json_body=dict(fields, code=plain))[0])

        late = self.code_by_loopback(app, redirect)
        self.sim.control("POST", "/_sim/authorization/expire")
        status, answer = self.token(json_body=dict(fields, code=late))
        self.assertEqual((400, "invalid_grant"), (status, answer["error"]))

    def test_client_credentials_in_the_body_or_basic(self):
        app = self.register()
        basic = base64.b64encode(("%s:%s" % (app["client_id"], app["client_secret"])).encode())
        cases = [
            ("body", {"client_id": app["client_id"], "client_secret": app["client_secret"]},
             None, 200),
            ("basic", {}, {"Authorization": "Basic " + basic.decode()}, 200),
            ("wrong basic", {}, {"Authorization": "Basic " + base64.b64encode(
                b"a:b").decode()}, 401),
        ]
        for name, fields, headers, expected in cases:
            with self.subTest(name):
                status, answer = self.token(form=dict(fields, grant_type="client_credentials"),
                                            headers=headers)
                self.assertEqual(expected, status, answer)
                if status == 200:
                    # An app token is no user's: the timelines refuse it.
                    status, _, value = self.bearer("/api/v1/timelines/home",
                                                   answer["access_token"])
                    self.assertEqual((422, "This method requires an authenticated user"),
                                     (status, value["error"]))

    def test_revoke_ends_a_token_of_its_own_app_only(self):
        app, other = self.register(), self.register()
        token = self.user_token(app)
        forms = [
            ("wrong secret", {"client_id": app["client_id"], "client_secret": "x",
                              "token": token}, 403),
            ("another app", {"client_id": other["client_id"],
                             "client_secret": other["client_secret"], "token": token}, 403),
            ("no token", {"client_id": app["client_id"],
                          "client_secret": app["client_secret"]}, 403),
        ]
        for name, form, expected in forms:
            with self.subTest(name):
                status, _, body = self.sim.request("POST", "/oauth/revoke", form=form)
                self.assertEqual((expected, "unauthorized_client"),
                                 (status, json.loads(body)["error"]))
                self.assertEqual(200, self.bearer("/api/v1/timelines/home", token)[0])
        own = {"client_id": app["client_id"], "client_secret": app["client_secret"],
               "token": token}
        for attempt in ("first", "again", "unknown token"):
            with self.subTest(attempt):
                if attempt == "unknown token":
                    own["token"] = "never-issued"
                status, _, body = self.sim.request("POST", "/oauth/revoke", own)
                self.assertEqual((200, {}), (status, json.loads(body)))
        status, _, value = self.bearer("/api/v1/timelines/home", token)
        self.assertEqual((401, {"error": "The access token was revoked"}), (status, value))
        tokens = self.sim.control("GET", "/_sim/tokens")[1]["tokens"]
        self.assertEqual([True], [t["revoked"] for t in tokens if t["token"] == token])


class MastodonBearerTest(MastodonTestCase):
    def test_token_checks_and_scopes(self):
        app = self.register(scopes="read:accounts read:notifications")
        narrow = self.user_token(app, "read:accounts")
        invalid = (401, {"error": "The access token is invalid"})
        outside = (403, {"error": "This action is outside the authorized scopes"})
        home, account = "/api/v1/timelines/home", "/api/v1/accounts/verify_credentials"
        cases = [
            ("no header", home, {}, invalid),
            ("wrong token", home, {"Authorization": "Bearer nothing"}, invalid),
            ("other scheme", home, {"Authorization": "Token " + self.info["access_token"]},
             invalid),
            ("narrow scope, home", home, {"Authorization": "Bearer " + narrow}, outside),
            ("narrow scope, lists", "/api/v1/lists", {"Authorization": "Bearer " + narrow},
             outside),
            ("narrow scope, account", account, {"Authorization": "Bearer " + narrow}, None),
        ]
        for name, path, headers, expected in cases:
            with self.subTest(name):
                status, _, body = self.sim.get(path, headers=headers)
                if expected is None:
                    self.assertEqual(200, status, body)
                else:
                    self.assertEqual(expected, (status, json.loads(body)))
        log = self.sim.control("GET", "/_sim/log?path=" + home)[1]["requests"]
        self.assertEqual([False, False, False, True], [e["verified"] for e in log])


class MastodonTimelineTest(MastodonTestCase):
    def test_paging_by_since_max_min_and_limit(self):
        added = self.add("list:tech", [{"text": "n%d" % i} for i in range(45)])
        path = "/api/v1/timelines/list/40100002"
        newest = self.ids(path, {"limit": "40"})
        self.assertEqual(list(reversed(added))[:40], newest)
        cases = [
            ({}, newest[:20]),
            ({"limit": "5"}, newest[:5]),
            ({"limit": "-3"}, newest[:3]),
            ({"limit": "200"}, newest[:40]),
            ({"since_id": newest[10]}, newest[:10]),
            ({"since_id": newest[10], "limit": "4"}, newest[:4]),
            ({"min_id": newest[10], "limit": "4"}, newest[6:10]),
            ({"max_id": newest[3], "limit": "2"}, newest[4:6]),
            ({"max_id": newest[1], "since_id": newest[5]}, newest[2:5]),
            ({"since_id": newest[0]}, []),
        ]
        for params, expected in cases:
            with self.subTest(params=params):
                self.assertEqual(expected, self.ids(path, params))

    def test_ids_of_text_order_by_length_then_text(self):
        path = "/api/v1/timelines/list/40100003"
        self.sim.control("POST", "/_sim/statuses/clear", {"timeline": "list:news"})
        # Digits across a change of length, then ten digits of time and 32 hex digits, as one
        # small server makes them; oldest first.
        ids = ["9" * 17, "1" + "0" * 17, "1702380000" + "0f" * 16, "1702380001" + "a0" * 16]
        self.add("list:news", [{"text": "t%d" % i, "id": i_d} for i, i_d in
                               enumerate(reversed(ids))])
        cases = [
            ({}, list(reversed(ids))),
            ({"since_id": ids[0]}, [ids[3], ids[2], ids[1]]),
            ({"since_id": ids[1]}, [ids[3], ids[2]]),
            ({"max_id": ids[2]}, [ids[1], ids[0]]),
            ({"min_id": ids[0], "limit": "1"}, [ids[1]]),
        ]
        for params, expected in cases:
            with self.subTest(params=params):
                self.assertEqual(expected, self.ids(path, params))

    def test_since_id_quirks(self):
        path = "/api/v1/timelines/list/40100002"
        newest = self.ids(path)
        unknown = str(int(newest[1]) + 1)
        cases = [
            ("honoured", newest[2], newest[:2]),
            ("honoured", unknown, newest[:1]),
            ("ignored", newest[2], newest),
            ("unknown_ignored", newest[2], newest[:2]),
            ("unknown_ignored", unknown, newest),
        ]
        for quirk, since, expected in cases:
            with self.subTest(quirk=quirk, since=since):
                status, answer = self.sim.control("POST", "/_sim/quirks", {"since_id": quirk})
                self.assertEqual(200, status, answer)
                self.assertEqual(expected, self.ids(path, {"since_id": since}))
        self.assertEqual(400, self.sim.control("POST", "/_sim/quirks", {"since_id": "x"})[0])
        self.sim.control("POST", "/_sim/reset")
        newest = self.ids(path)
        self.assertEqual(newest[:2], self.ids(path, {"since_id": newest[2]}))

    def test_link_header_points_both_ways(self):
        self.add("home", [{"text": "link %d" % i} for i in range(5)])
        status, headers, page = self.bearer("/api/v1/timelines/home", params={"limit": "3"})
        links = dict((rel, url) for url, rel in
                     re.findall(r'<([^>]+)>; rel="(\w+)"', headers["Link"]))
        home = self.sim.base + "/api/v1/timelines/home"
        self.assertEqual({"next": home + "?limit=3&max_id=" + page[-1]["id"],
                          "prev": home + "?limit=3&min_id=" + page[0]["id"]}, links)
        older = self.ok(urlsplit(links["next"]).path + "?" + urlsplit(links["next"]).query)
        self.assertLess(int(older[0]["id"]), int(page[-1]["id"]))
        status, headers, page = self.bearer("/api/v1/timelines/home",
                                            params={"since_id": page[0]["id"]})
        self.assertEqual(([], None), (page, headers["Link"]))

    def test_lists_and_an_unknown_list(self):
        lists = self.ok("/api/v1/lists")
        self.assertEqual([("40100001", "友達", "list"), ("40100002", "Tech", "list"),
                          ("40100003", "News & 天気", "list")],
                         [(e["id"], e["title"], e["replies_policy"]) for e in lists])
        for path in ("/api/v1/timelines/list/999", "/api/v1/timelines/list/tech"):
            with self.subTest(path):
                status, _, value = self.bearer(path)
                self.assertEqual((404, {"error": "Record not found"}), (status, value))

    def test_notifications_by_type_with_their_status(self):
        added = self.add("mentions", [{"text": "@corvane_demo hello", "user": "taro_s"}])
        mentions = self.ok("/api/v1/notifications", {"types[]": "mention"})
        self.assertTrue(mentions)
        self.assertEqual({"mention"}, {n["type"] for n in mentions})
        self.assertEqual((added[0], "taro_s"), (mentions[0]["status"]["id"],
                                                mentions[0]["account"]["acct"]))
        self.assertNotEqual(mentions[0]["id"], mentions[0]["status"]["id"])
        everything = self.ok("/api/v1/notifications")
        kinds = {n["type"] for n in everything}
        self.assertEqual({"mention", "favourite", "follow", "reblog"}, kinds)
        cases = [
            ([("types[]", "mention")], {"mention"}),
            ([("types[]", "follow"), ("types[]", "favourite")], {"follow", "favourite"}),
            ([("exclude_types[]", "mention")], {"favourite", "follow", "reblog"}),
            ([("types[]", "mention"), ("exclude_types[]", "mention")], set()),
        ]
        for params, expected in cases:
            with self.subTest(params=params):
                got = self.ok("/api/v1/notifications?" + urlencode(params))
                self.assertEqual(expected, {n["type"] for n in got})
                for notification in got:
                    self.assertEqual(notification["type"] != "follow", "status" in notification)
        since = self.ok("/api/v1/notifications", {"types[]": "mention",
                                                  "since_id": mentions[1]["id"]})
        self.assertEqual([mentions[0]["id"]], [n["id"] for n in since])

    def test_status_shapes_added_through_the_control_interface(self):
        link = "https://example.com/very/long/path/to/the/notes.html"
        ids = self.add("home", [
            {"text": "boosted words", "user": "sakura_dev", "boosted_by": "taro_s"},
            {"text": "the ending", "spoiler_text": "spoilers", "user": "yuki_m"},
            {"text": "", "media": [{"type": "image", "description": "a fox"},
                                   {"type": "video"}]},
            {"text": "hi :blobcat: there", "emojis": ["blobcat"]},
            {"text": "a < b & c > d\nsee " + link + "\n\n@hanako_y #Qt"},
            {"content": "<p>as <b>given</b></p>"},
            {"text": "short http://www.qt.io/x"},
        ])
        statuses = {s["id"]: s for s in self.ok("/api/v1/timelines/home", {"limit": "40"})}
        boost, warning, media, emoji, text, given, short = (statuses[i] for i in ids)
        self.assertEqual(("taro_s", "", "sakura_dev", "<p>boosted words</p>"),
                         (boost["account"]["acct"], boost["content"],
                          boost["reblog"]["account"]["acct"], boost["reblog"]["content"]))
        self.assertLess(int(boost["reblog"]["id"]), int(boost["id"]))
        self.assertEqual(("spoilers", True, "<p>the ending</p>"),
                         (warning["spoiler_text"], warning["sensitive"], warning["content"]))
        self.assertEqual(("", [("image", "a fox"), ("video", None)]),
                         (media["content"], [(m["type"], m["description"])
                                             for m in media["media_attachments"]]))
        self.assertEqual(("<p>hi :blobcat: there</p>", ["blobcat"]),
                         (emoji["content"], [e["shortcode"] for e in emoji["emojis"]]))
        self.assertEqual(
            '<p>a &lt; b &amp; c &gt; d<br />see <a href="%s" target="_blank" '
            'rel="nofollow noopener noreferrer" translate="no"><span class="invisible">'
            'https://</span><span class="ellipsis">example.com/very/long/path/to/</span>'
            '<span class="invisible">the/notes.html</span></a></p><p><span class="h-card" '
            'translate="no"><a href="%s/@hanako_y" class="u-url mention">@<span>hanako_y'
            '</span></a></span> <a href="%s/tags/qt" class="mention hashtag" rel="tag">#'
            '<span>Qt</span></a></p>' % (link, self.sim.base, self.sim.base), text["content"])
        self.assertEqual((["hanako_y"], ["qt"]), ([m["acct"] for m in text["mentions"]],
                                                  [t["name"] for t in text["tags"]]))
        self.assertEqual("<p>as <b>given</b></p>", given["content"])
        self.assertEqual(
            '<p>short <a href="http://www.qt.io/x" target="_blank" rel="nofollow noopener '
            'noreferrer" translate="no"><span class="invisible">http://www.</span><span class="">'
            'qt.io/x</span><span class="invisible"></span></a></p>', short["content"])

    def test_malformed_control_calls_are_refused(self):
        cases = [
            ("/_sim/statuses", {"text": "x", "media": "a photo"}),
            ("/_sim/statuses", {"text": "x", "media": ["a photo"]}),
            ("/_sim/statuses", {"text": "x", "spoiler_text": 5}),
            ("/_sim/statuses", {"text": "x", "boosted_by": "nobody_known"}),
            ("/_sim/rate_limit", {"limit": 0}),
            ("/_sim/rate_limit", {"period": 10}),
            ("/_sim/quirks", {"since_id": "sometimes"}),
            ("/_sim/quirks", {"max_id": "ignored"}),
        ]
        for path, body in cases:
            with self.subTest(path=path, body=body):
                self.assertEqual(400, self.sim.control("POST", path, body)[0])

    def test_seeded_statuses_show_every_kind(self):
        statuses = self.ok("/api/v1/timelines/home", {"limit": "40"})
        self.assertTrue(any(s["reblog"] for s in statuses))
        self.assertTrue(any(s["spoiler_text"] for s in statuses))
        self.assertTrue(any(s["emojis"] for s in statuses))
        self.assertTrue(any(s["media_attachments"] and not s["content"] for s in statuses))
        self.assertTrue(any('class="ellipsis"' in s["content"] for s in statuses))
        for status in statuses:
            self.assertRegex(status["id"], r"^[0-9]+$")


class MastodonRateLimitTest(MastodonTestCase):
    HOME = "/api/v1/timelines/home"

    def test_headers_count_down_and_the_limit_answers_429(self):
        self.sim.control("POST", "/_sim/rate_limit", {"limit": 3, "period": 300})
        seen = []
        for _ in range(4):
            status, headers, value = self.bearer(self.HOME)
            seen.append((status, headers["X-RateLimit-Limit"],
                         headers["X-RateLimit-Remaining"]))
            self.assertLess(time.time() - 1, reset_time(headers))
            self.assertLessEqual(reset_time(headers), time.time() + 301)
        self.assertEqual([(200, "3", "2"), (200, "3", "1"), (200, "3", "0"), (429, "3", "0")],
                         seen)
        self.assertEqual({"error": "Too many requests"}, value)
        # Counted per token: another token still gets its answers.
        token = self.user_token(self.register())
        self.assertEqual(200, self.bearer(self.HOME, token)[0])

    def test_faults_answer_429_and_401(self):
        cases = [
            ({"type": "rate_limit", "seconds": 120}, 429, {"error": "Too many requests"}),
            ({"type": "revoked"}, 401, {"error": "The access token was revoked"}),
        ]
        for fault, expected_status, expected_body in cases:
            with self.subTest(fault["type"]):
                status, answer = self.sim.control("POST", "/_sim/faults",
                                                  dict(fault, path=self.HOME, count=1))
                self.assertEqual(200, status, answer)
                status, headers, value = self.bearer(self.HOME)
                self.assertEqual((expected_status, expected_body), (status, value))
                if expected_status == 429:
                    self.assertEqual("0", headers["X-RateLimit-Remaining"])
                    self.assertAlmostEqual(time.time() + 120, reset_time(headers), delta=5)
                self.assertEqual(200, self.bearer(self.HOME)[0])
        for flavour in ("twitter", "gnusocial"):
            with self.subTest(flavour):
                status, _ = simulator(flavour).control("POST", "/_sim/faults", {
                    "path": "/*", "type": "rate_limit"})
                self.assertEqual(400, status)


class MastodonDemoTest(unittest.TestCase):
    def test_demo_posts_into_home(self):
        sim = Sim("--exit-after", "60", "--flavour", "mastodon", "--demo",
                  "--demo-interval", "0.05", "--seed", "7")
        try:
            deadline = time.monotonic() + 20
            while len([l for l in sim.lines if l.startswith("demo:")]) < 12:
                self.assertLess(time.monotonic(), deadline)
                time.sleep(0.05)
            posted = [l.split()[1] for l in sim.lines if l.startswith("demo:")][:12]
            token = sim.control("GET", "/_sim/info")[1]["access_token"]
            status, _, body = sim.get("/api/v1/timelines/home?limit=40",
                                      headers={"Authorization": "Bearer " + token})
            self.assertEqual(200, status)
            home = json.loads(body)
            self.assertLessEqual(set(posted), {s["id"] for s in home})
            self.assertTrue(any(s["reblog"] or s["spoiler_text"] or s["emojis"]
                                or s["media_attachments"] for s in home
                                if s["id"] in posted))
        finally:
            sim.stop()


if __name__ == "__main__":
    unittest.main()
