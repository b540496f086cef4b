# SPDX-License-Identifier: MIT
"""Tests of the API simulator over real loopback HTTP, signing as a client does with oauthlib."""

import http.client
import json
import os
import re
import signal
import socket
import struct
import subprocess
import threading
import time
import unittest
import xml.etree.ElementTree as ET
import zlib
from urllib.parse import parse_qsl, urlencode, urlsplit

from oauthlib.oauth1 import SIGNATURE_TYPE_QUERY, Client

PYTHON = "/usr/bin/python3"
SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "apisim")
KEY = "Xq7RcvN2dLpT9aWm4KbE3s"
SECRET = "h5JfQ8nZr2VtYc7LwP3xKd9GbM6sAe4UoN1iRy0T"

STATUS_FIELDS = ["created_at", "id", "text", "source", "truncated", "in_reply_to_status_id",
                 "in_reply_to_user_id", "favorited", "in_reply_to_screen_name", "user", "geo"]
USER_FIELDS = ["id", "name", "screen_name", "location", "description", "profile_image_url",
               "url", "protected", "followers_count"]


class Sim:
    """One simulator process; its console is drained on a thread so it can never block."""

    def __init__(self, *arguments):
        self.process = subprocess.Popen([PYTHON, SCRIPT, "--port", "0", *arguments],
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                        text=True, encoding="utf-8")
        first = self.process.stdout.readline()
        match = re.fullmatch(r"listening on http://127\.0\.0\.1:(\d+)\n", first)
        if not match:
            self.process.kill()
            raise AssertionError("unexpected first line %r" % first)
        self.port = int(match.group(1))
        self.base = "http://127.0.0.1:%d" % self.port
        self.lines = []
        self.reader = threading.Thread(target=self._drain, daemon=True)
        self.reader.start()

    def _drain(self):
        for line in self.process.stdout:
            self.lines.append(line)

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            self.process.wait(10)
        self.process.stdout.close()

    def request(self, method, target, body=None, timeout=10, headers=None):
        """Returns (status, headers, body bytes)."""
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=timeout)
        try:
            headers = dict(headers or {}, **{"User-Agent": "apisim-test"})
            data = None
            if body is not None:
                data = json.dumps(body).encode()
                headers["Content-Type"] = "application/json"
            connection.request(method, target, body=data, headers=headers)
            response = connection.getresponse()
            return response.status, response.headers, response.read()
        finally:
            connection.close()

    def get(self, target, **kwargs):
        if target.startswith("http://"):
            parts = urlsplit(target)
            target = parts.path + ("?" + parts.query if parts.query else "")
        return self.request("GET", target, **kwargs)

    def control(self, method, path, body=None):
        status, _, data = self.request(method, path, body)
        return status, json.loads(data.decode())

    def sign(self, path, token=None, secret=None, key=KEY, consumer_secret=SECRET,
             params=None, **client_options):
        client = Client(key, client_secret=consumer_secret, resource_owner_key=token,
                        resource_owner_secret=secret, signature_type=SIGNATURE_TYPE_QUERY,
                        **client_options)
        url = self.base + path
        if params:
            url += "?" + urlencode(params)
        return client.sign(url)[0]

    def access(self):
        _, info = self.control("GET", "/_sim/info")
        return info["access_token"], info["access_token_secret"]

    def api(self, path, params=None, **kwargs):
        token, secret = self.access()
        return self.get(self.sign(path, token, secret, params=params), **kwargs)


SHARED = None
GNU_SOCIAL = None


def setUpModule():
    global SHARED, GNU_SOCIAL
    SHARED = Sim("--exit-after", "120")
    GNU_SOCIAL = Sim("--exit-after", "120", "--flavour", "gnusocial")


def tearDownModule():
    SHARED.stop()
    GNU_SOCIAL.stop()


class SimTestCase(unittest.TestCase):
    """Shares one simulator, reset before each test."""

    def shared(self):
        return SHARED

    def setUp(self):
        self.sim = self.shared()
        self.assertEqual(200, self.sim.control("POST", "/_sim/reset")[0])

    def statuses(self, path, params=None):
        status, _, body = self.sim.api(path, params)
        self.assertEqual(200, status, body)
        root = ET.fromstring(body)
        self.assertEqual("statuses", root.tag)
        return root.findall("status")

    def assert_error_document(self, body, path):
        root = ET.fromstring(body)
        self.assertEqual("hash", root.tag)
        self.assertEqual(path, root.findtext("request"))
        self.assertTrue(root.findtext("error"))


class PinFlowTest(SimTestCase):
    def request_token(self):
        status, _, body = self.sim.get(self.sim.sign("/oauth/request_token"))
        self.assertEqual(200, status, body)
        pairs = parse_qsl(body.decode(), strict_parsing=True)
        self.assertEqual(["oauth_token", "oauth_token_secret", "oauth_callback_confirmed"],
                         [name for name, _ in pairs])
        values = dict(pairs)
        self.assertEqual("true", values["oauth_callback_confirmed"])
        return values["oauth_token"], values["oauth_token_secret"]

    def exchange(self, token, secret, pin):
        return self.sim.get(self.sim.sign("/oauth/access_token", token, secret,
                                          params={"oauth_verifier": pin}))

    def test_pin_from_the_page_buys_a_working_access_token_once(self):
        token, secret = self.request_token()
        status, _, page = self.sim.get("/oauth/authorize?oauth_token=" + token)
        self.assertEqual(200, status)
        page = page.decode()
        pin = re.search(r"<code>(\d{7})</code>", page).group(1)
        self.assertIn("暗証番号", page)
        self.assertIn("PIN", page)
        self.assertEqual(pin, self.sim.control("GET", "/_sim/pin?oauth_token=" + token)[1]["pin"])
        self.assertEqual(pin, self.sim.control("GET", "/_sim/pin")[1]["pin"])
        deadline = time.monotonic() + 5
        while not any(pin in line for line in self.sim.lines) and time.monotonic() < deadline:
            time.sleep(0.02)
        self.assertTrue(any(token in line and pin in line for line in self.sim.lines))

        status, _, body = self.exchange(token, secret, pin)
        self.assertEqual(200, status, body)
        answer = dict(parse_qsl(body.decode()))
        self.assertEqual({"oauth_token", "oauth_token_secret", "user_id", "screen_name"},
                         set(answer))
        self.assertEqual("corvane_demo", answer["screen_name"])
        status, _, body = self.sim.get(self.sim.sign(
            "/1/statuses/home_timeline.xml", answer["oauth_token"], answer["oauth_token_secret"]))
        self.assertEqual(200, status, body)

        status, _, body = self.exchange(token, secret, pin)
        self.assertEqual(401, status)
        self.assertNotIn(b"=", body)

    def test_wrong_pin_is_refused_with_a_short_text(self):
        token, secret = self.request_token()
        pin = self.sim.control("GET", "/_sim/pin?oauth_token=" + token)[1]["pin"]
        wrong = "%07d" % ((int(pin) + 1) % 10 ** 7)
        for verifier in (wrong, "", pin + "0"):
            with self.subTest(verifier=verifier):
                status, _, body = self.exchange(token, secret, verifier)
                self.assertEqual(401, status)
                self.assertTrue(body)
                self.assertNotIn(b"=", body)

    def test_unknown_request_token_page_shows_no_pin(self):
        status, _, page = self.sim.get("/oauth/authorize?oauth_token=nosuchtoken")
        self.assertEqual(404, status)
        self.assertIsNone(re.search(rb"\d{7}", page))


class SignatureTest(SimTestCase):
    PATH = "/1/statuses/home_timeline.xml"

    def test_requests_failing_the_check_get_the_error_document(self):
        token, secret = self.sim.access()
        cases = {
            "wrong consumer secret": self.sim.sign(self.PATH, token, secret,
                                                   consumer_secret="x" * 40),
            "wrong consumer key": self.sim.sign(self.PATH, token, secret, key="y" * 22),
            "wrong token secret": self.sim.sign(self.PATH, token, "z" * 40),
            "unknown token": self.sim.sign(self.PATH, "1-" + "t" * 30, secret),
            "no token": self.sim.sign(self.PATH),
            "old timestamp": self.sim.sign(self.PATH, token, secret,
                                           timestamp=str(int(time.time()) - 3600)),
            "parameter added after signing": self.sim.sign(self.PATH, token, secret)
            + "&since_id=1",
            "unsigned": self.sim.base + self.PATH,
            "broken percent-encoding": self.sim.sign(self.PATH, token, secret) + "&x=%zz",
        }
        for name, url in cases.items():
            with self.subTest(name):
                status, _, body = self.sim.get(url)
                self.assertEqual(401, status)
                self.assert_error_document(body, self.PATH)
        header_signed = Client(KEY, client_secret=SECRET, resource_owner_key=token,
                               resource_owner_secret=secret)
        _, headers, _ = header_signed.sign(self.sim.base + self.PATH)
        status, _, body = self.sim.request("GET", self.PATH, headers=headers)
        self.assertEqual(401, status)
        log = self.sim.control("GET", "/_sim/log")[1]["requests"]
        self.assertEqual([False] * (len(cases) + 1), [entry["verified"] for entry in log])

    def test_replayed_nonce_is_refused(self):
        token, secret = self.sim.access()
        url = self.sim.sign(self.PATH, token, secret)
        self.assertEqual(200, self.sim.get(url)[0])
        status, _, body = self.sim.get(url)
        self.assertEqual(401, status)
        self.assert_error_document(body, self.PATH)
        again = self.sim.sign(self.PATH, token, secret, nonce=dict(
            parse_qsl(urlsplit(url).query))["oauth_nonce"])
        self.assertEqual(401, self.sim.get(again)[0])

    def test_request_token_is_no_access_token(self):
        status, _, body = self.sim.get(self.sim.sign("/oauth/request_token"))
        values = dict(parse_qsl(body.decode()))
        status, _, body = self.sim.get(self.sim.sign(
            self.PATH, values["oauth_token"], values["oauth_token_secret"]))
        self.assertEqual(401, status)

    def test_log_records_path_query_agent_and_verdict(self):
        self.sim.control("POST", "/_sim/log/clear")
        self.sim.api(self.PATH, {"since_id": "123"})
        self.sim.get("/profile_images/95310101/hanako_y_normal.png")
        log = self.sim.control("GET", "/_sim/log")[1]["requests"]
        self.assertEqual([self.PATH, "/profile_images/95310101/hanako_y_normal.png"],
                         [entry["path"] for entry in log])
        self.assertEqual("123", log[0]["query"]["since_id"])
        self.assertIn("oauth_signature", log[0]["query"])
        self.assertEqual([True, None], [entry["verified"] for entry in log])
        self.assertEqual("apisim-test", log[0]["user_agent"])
        self.assertIn(["User-Agent", "apisim-test"], log[0]["headers"])
        self.assertEqual(200, log[0]["status"])
        self.assertLessEqual(abs(log[0]["time"] - time.time()), 60)
        only = self.sim.control("GET", "/_sim/log?path=/profile_images/*")[1]["requests"]
        self.assertEqual([log[1]["seq"]], [entry["seq"] for entry in only])


class DocumentTest(SimTestCase):
    def test_statuses_document_has_the_fields_of_the_era_newest_first(self):
        status, headers, body = self.sim.api("/1/statuses/home_timeline.xml")
        self.assertTrue(body.startswith(b'<?xml version="1.0" encoding="UTF-8"?>\n'))
        self.assertIn(b'<statuses type="array">', body)
        statuses = self.statuses("/1/statuses/home_timeline.xml")
        self.assertEqual(20, len(statuses))
        ids = [int(s.findtext("id")) for s in statuses]
        self.assertEqual(sorted(ids, reverse=True), ids)
        for element in statuses:
            self.assertEqual(STATUS_FIELDS, [c.tag for c in element if c.tag in STATUS_FIELDS])
            self.assertEqual([], list(element.find("geo")))
            user = element.find("user")
            self.assertEqual(USER_FIELDS, [c.tag for c in user if c.tag in USER_FIELDS])

    def test_text_is_escaped_twice(self):
        _, added = self.sim.control("POST", "/_sim/statuses", {
            "timeline": "home", "statuses": [{"text": 'a<b & "c"\nd', "user": "emily_r"}]})
        _, _, body = self.sim.api("/1/statuses/home_timeline.xml")
        self.assertIn("<id>%s</id>\n  <text>a&amp;lt;b &amp;amp; &amp;quot;c&amp;quot;\nd</text>"
                      % added["ids"][0], body.decode())

    def test_raw_text_is_put_in_as_it_stands(self):
        self.sim.control("POST", "/_sim/statuses",
                         {"timeline": "mentions", "raw_text": "&#12354;&amp;lt;"})
        _, _, body = self.sim.api("/1/statuses/mentions.xml")
        self.assertIn(b"<text>&#12354;&amp;lt;</text>", body)

    def test_demo_texts_carry_references_escapes_and_line_breaks(self):
        _, _, body = self.sim.api("/1/statuses/home_timeline.xml", {"count": "200"})
        texts = re.findall(r"<text>(.*?)</text>", body.decode(), re.S)
        joined = "".join(texts)
        self.assertRegex(joined, r"&#\d+;")
        self.assertRegex(joined, r"&#x[0-9A-Fa-f]+;")
        self.assertTrue(any(int(n) > 0xFFFF for n in re.findall(r"&#(\d+);", joined)))
        self.assertIn("&amp;lt;", joined)
        self.assertTrue(any("\n" in text for text in texts))
        self.assertTrue(any(re.search("[\u3040-\u30ff]", text) for text in texts))
        self.assertTrue(any(re.fullmatch(r"[ -~]+", text) for text in texts))

    def test_since_id_and_count(self):
        everything = self.statuses("/1/statuses/home_timeline.xml", {"count": "200"})
        ids = [s.findtext("id") for s in everything]
        cases = [
            ({"since_id": ids[3]}, ids[:3]),
            ({"since_id": ids[0]}, []),
            ({"count": "2"}, ids[:2]),
            ({"since_id": ids[5], "count": "2"}, ids[:2]),
        ]
        for params, expected in cases:
            with self.subTest(params=params):
                found = self.statuses("/1/statuses/home_timeline.xml", params)
                self.assertEqual(expected, [s.findtext("id") for s in found])

    def test_count_stops_at_two_hundred(self):
        self.sim.control("POST", "/_sim/statuses", {
            "timeline": "list:news", "statuses": [{"text": "n%d" % i} for i in range(230)]})
        self.assertEqual(200, len(self.statuses("/1/corvane_demo/lists/40100003/statuses.xml",
                                                {"count": "500"})))
        self.assertEqual(20, len(self.statuses("/1/corvane_demo/lists/40100003/statuses.xml")))

    def test_timelines_hold_what_belongs_to_them(self):
        self.sim.control("POST", "/_sim/statuses",
                         {"timeline": "list:tech", "text": "only in tech", "user": "lin_c"})
        tech = self.statuses("/1/corvane_demo/lists/40100002/statuses.xml")
        self.assertEqual("only in tech", tech[0].findtext("text"))
        members = {"sakura_dev", "tech_daily", "lin_c", "kenji_t"}
        self.assertLessEqual({s.findtext("user/screen_name") for s in tech}, members)
        home = self.statuses("/1/statuses/home_timeline.xml", {"count": "200"})
        self.assertNotIn("only in tech", [s.findtext("text") for s in home])
        mentions = self.statuses("/1/statuses/mentions.xml")
        self.assertTrue(mentions)
        for element in mentions:
            self.assertIn("@corvane_demo", element.findtext("text"))

    def test_status_without_user_and_with_a_chosen_user(self):
        self.sim.control("POST", "/_sim/statuses", {"timeline": "home", "statuses": [
            {"text": "nobody", "user": None},
            {"text": "custom", "id": "99999999999",
             "user": {"id": "777", "screen_name": "odd", "profile_image_url": "http://x/y"}}]})
        top = self.statuses("/1/statuses/home_timeline.xml")[:2]
        self.assertEqual("99999999999", top[0].findtext("id"))
        self.assertEqual("http://x/y", top[0].findtext("user/profile_image_url"))
        self.assertIsNone(top[1].find("user"))

    def test_lists_document(self):
        status, _, body = self.sim.api("/1/corvane_demo/lists.xml")
        self.assertEqual(200, status)
        root = ET.fromstring(body)
        self.assertEqual("lists_list", root.tag)
        self.assertEqual(["lists", "next_cursor", "previous_cursor"], [c.tag for c in root])
        self.assertEqual("array", root.find("lists").get("type"))
        self.assertEqual(("0", "0"), (root.findtext("next_cursor"),
                                      root.findtext("previous_cursor")))
        lists = root.findall("lists/list")
        self.assertEqual(["40100001", "40100002", "40100003"], [e.findtext("id") for e in lists])
        self.assertEqual(["友達", "Tech", "News & 天気"], [e.findtext("name") for e in lists])
        for element in lists:
            for field in ("full_name", "slug", "mode", "member_count"):
                self.assertTrue(element.findtext(field), field)

    def test_unknown_owner_or_list_is_not_found(self):
        for path in ("/1/nobody_here/lists.xml", "/1/corvane_demo/lists/1/statuses.xml",
                     "/1/statuses/public_timeline.xml"):
            with self.subTest(path):
                status, _, body = self.sim.api(path)
                self.assertEqual(404, status)
                self.assert_error_document(body, path)

    def test_profile_images_are_48_pixel_pngs_of_distinct_colours(self):
        colours = set()
        statuses = self.statuses("/1/statuses/home_timeline.xml", {"count": "200"})
        urls = {s.findtext("user/id"): s.findtext("user/profile_image_url") for s in statuses}
        self.assertGreaterEqual(len(urls), 12)
        for user_id, url in urls.items():
            self.assertRegex(url, r"^%s/profile_images/%s/\w+_normal\.png$"
                             % (re.escape(self.sim.base), user_id))
            status, headers, png = self.sim.get(url)
            self.assertEqual(200, status)
            self.assertEqual("image/png", headers["Content-Type"])
            colours.add(self.png_pixel(png, 6, 44))
        self.assertEqual(len(urls), len(colours))
        self.assertEqual(404, self.sim.get("/profile_images/1/none_normal.png")[0])

    def png_pixel(self, png, x, y):
        self.assertEqual(b"\x89PNG\r\n\x1a\n", png[:8])
        offset, idat, header = 8, b"", None
        while offset < len(png):
            length, kind = struct.unpack(">I4s", png[offset:offset + 8])
            data = png[offset + 8:offset + 8 + length]
            crc = struct.unpack(">I", png[offset + 8 + length:offset + 12 + length])[0]
            self.assertEqual(zlib.crc32(kind + data) & 0xFFFFFFFF, crc)
            if kind == b"IHDR":
                header = struct.unpack(">IIBBBBB", data)
            elif kind == b"IDAT":
                idat += data
            offset += 12 + length
        self.assertEqual((48, 48, 8, 2, 0, 0, 0), header)
        raw = zlib.decompress(idat)
        stride = 1 + 48 * 3
        self.assertEqual(48 * stride, len(raw))
        row = raw[y * stride:(y + 1) * stride]
        self.assertEqual(0, row[0])
        return row[1 + 3 * x:4 + 3 * x]


class FaultTest(SimTestCase):
    PATH = "/1/statuses/home_timeline.xml"

    def fault(self, **settings):
        settings.setdefault("path", self.PATH)
        status, answer = self.sim.control("POST", "/_sim/faults", settings)
        self.assertEqual(200, status, answer)
        return answer

    def raw_exchange(self, url, expected_body_bytes):
        """Sends a GET on a plain socket and reads the head and the body bytes expected, then
        waits half a second for more; returns (head, body, closed by the server)."""
        parts = urlsplit(url)
        sock = socket.create_connection(("127.0.0.1", self.sim.port), timeout=20)
        try:
            sock.sendall(("GET %s?%s HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n\r\n"
                          % (parts.path, parts.query, self.sim.port)).encode())
            data, closed = b"", False
            while True:
                head, found, body = data.partition(b"\r\n\r\n")
                if found and len(body) >= expected_body_bytes:
                    sock.settimeout(0.5)
                try:
                    piece = sock.recv(65536)
                except socket.timeout:
                    break
                if not piece:
                    closed = True
                    break
                data += piece
        finally:
            sock.close()
        head, _, body = data.partition(b"\r\n\r\n")
        return head.decode("latin-1"), body, closed

    def signed(self):
        token, secret = self.sim.access()
        return self.sim.sign(self.PATH, token, secret)

    def test_delay_then_normal_answer(self):
        self.fault(type="delay", ms=300)
        started = time.monotonic()
        status, _, body = self.sim.api(self.PATH)
        self.assertGreaterEqual(time.monotonic() - started, 0.3)
        self.assertEqual(200, status)
        self.assertIn(b"<statuses", body)

    def test_trickle_sends_the_whole_answer_in_timed_pieces(self):
        path = "/1/corvane_demo/lists.xml"
        plain = self.sim.api(path)[2]
        self.fault(path=path, type="trickle", bytes=2000, ms=100)
        started = time.monotonic()
        status, _, body = self.sim.api(path)
        pauses = (len(plain) - 1) // 2000
        self.assertGreaterEqual(pauses, 2)
        self.assertGreaterEqual(time.monotonic() - started, pauses * 0.1)
        self.assertEqual(200, status)
        self.assertEqual(plain, body)

    def test_hang_answers_nothing_while_others_are_served(self):
        self.fault(type="hang")
        connection = http.client.HTTPConnection("127.0.0.1", self.sim.port, timeout=0.5)
        connection.request("GET", self.PATH)
        self.assertEqual(200, self.sim.request("GET", "/_sim/info")[0])
        with self.assertRaises(socket.timeout):
            connection.getresponse()
        connection.close()

    def test_close_after_cuts_the_body(self):
        for settings in ({"bytes": 100}, {"bytes": 70000, "mb": 1}):
            with self.subTest(settings=settings):
                self.sim.control("POST", "/_sim/faults/clear")
                self.fault(type="close_after", **settings)
                head, body, closed = self.raw_exchange(self.signed(), settings["bytes"])
                length = int(re.search(r"Content-Length: (\d+)", head).group(1))
                self.assertGreater(length, settings["bytes"])
                self.assertEqual(settings["bytes"], len(body))
                self.assertTrue(body.startswith(b"<?xml"))
                self.assertTrue(closed)

    def test_stall_after_goes_silent_without_closing(self):
        self.fault(type="stall_after", bytes=50)
        head, body, closed = self.raw_exchange(self.signed(), 50)
        self.assertIn("200", head.splitlines()[0])
        self.assertEqual(50, len(body))
        self.assertFalse(closed)

    def test_replacing_faults(self):
        cases = [
            ({"type": "garbage", "bytes": 2048}, 200, lambda b: len(b) == 2048 and b"\0" in b),
            ({"type": "status", "status": 503, "body": "Service Unavailable"}, 503,
             lambda b: b == b"Service Unavailable"),
            ({"type": "empty"}, 200, lambda b: b == b""),
            ({"type": "large", "mb": 2}, 200,
             lambda b: len(b) == 2 * 1024 * 1024 and ET.fromstring(b).tag == "statuses"),
            ({"type": "large", "mb": 1, "fill": "<status/>"}, 200,
             lambda b: len(b) == 1024 * 1024
             and len(ET.fromstring(b).findall("status")) > 100000),
        ]
        for settings, expected_status, check in cases:
            with self.subTest(settings["type"]):
                self.sim.control("POST", "/_sim/faults/clear")
                self.fault(**settings)
                status, _, body = self.sim.api(self.PATH)
                self.assertEqual(expected_status, status)
                self.assertTrue(check(body), body[:200])

    def test_pattern_count_and_clear(self):
        self.fault(path="/1/*/lists/*", type="status", status=500, count=1)
        list_path = "/1/corvane_demo/lists/40100001/statuses.xml"
        self.assertEqual(200, self.sim.api(self.PATH)[0])
        self.assertEqual(500, self.sim.api(list_path)[0])
        self.assertEqual(200, self.sim.api(list_path)[0])
        self.fault(path="/profile_images/*", type="empty")
        self.assertEqual(b"", self.sim.get("/profile_images/95310101/hanako_y_normal.png")[2])
        self.assertEqual(1, len(self.sim.control("GET", "/_sim/faults")[1]["faults"]))
        self.sim.control("POST", "/_sim/faults/clear")
        self.assertTrue(self.sim.get("/profile_images/95310101/hanako_y_normal.png")[2])
        log = self.sim.control("GET", "/_sim/log")[1]["requests"]
        self.assertEqual([None, "status", None, "empty", None], [e["fault"] for e in log])

    def test_bad_fault_is_refused(self):
        for settings in ({"path": "/x", "type": "explode"}, {"type": "empty"},
                     {"path": "/x", "type": "large", "mb": 1e6},
                     {"path": "/x", "type": "delay", "ms": "soon"}):
            with self.subTest(settings=settings):
                self.assertEqual(400, self.sim.control("POST", "/_sim/faults", settings)[0])

    def test_malformed_control_calls_are_refused(self):
        cases = [
            ("/_sim/statuses", ["not", "an", "object"]),
            ("/_sim/statuses", {"timeline": "list:999", "text": "x"}),
            ("/_sim/statuses", {"statuses": ["x"]}),
            ("/_sim/statuses", {"text": "x", "user": "nobody_known"}),
            ("/_sim/statuses/clear", [1]),
        ]
        for path, body in cases:
            with self.subTest(body=body):
                self.assertEqual(400, self.sim.control("POST", path, body)[0])
        self.assertEqual(404, self.sim.control("GET", "/_sim/nothing")[0])
        self.assertEqual(404, self.sim.control("GET", "/_sim/pin?oauth_token=none")[0])

    def test_reset_forgets_statuses_faults_and_log(self):
        _, added = self.sim.control("POST", "/_sim/statuses", {"text": "temporary"})
        self.fault(type="empty")
        self.sim.control("POST", "/_sim/reset")
        ids = [s.findtext("id") for s in self.statuses(self.PATH, {"count": "200"})]
        self.assertNotIn(added["ids"][0], ids)
        self.assertEqual([self.PATH], [e["path"] for e in
                                       self.sim.control("GET", "/_sim/log")[1]["requests"]])


class GnuSocialTestCase(SimTestCase):
    """Against the simulator answering as a GNU social server."""

    HOME = "/api/statuses/home_timeline.xml"
    MENTIONS = "/api/statuses/mentions.xml"
    NEWS = "/api/corvane_demo/lists/40100003/statuses.xml"

    def shared(self):
        return GNU_SOCIAL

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
        cases = [
            (GNU_SOCIAL, "/api/statuses/home_timeline.xml", 200),
            (GNU_SOCIAL, "/api/statuses/mentions.xml", 200),
            (GNU_SOCIAL, "/api/corvane_demo/lists/40100001/statuses.xml", 200),
            (GNU_SOCIAL, "/api/account/verify_credentials.xml", 200),
            (GNU_SOCIAL, "/1/statuses/home_timeline.xml", 404),
            (GNU_SOCIAL, "/1/statuses/mentions.xml", 404),
            (GNU_SOCIAL, "/1/corvane_demo/lists/40100001/statuses.xml", 404),
            (GNU_SOCIAL, "/1/corvane_demo/lists.xml", 404),
            (GNU_SOCIAL, "/api/1/statuses/home_timeline.xml", 404),
            (GNU_SOCIAL, "/oauth/request_token", 404),
            (GNU_SOCIAL, "/oauth/access_token", 404),
            (SHARED, "/1/account/verify_credentials.xml", 404),
            (SHARED, "/api/statuses/home_timeline.xml", 404),
        ]
        for sim, path, expected in cases:
            with self.subTest(sim=sim.base, path=path):
                self.assertEqual(expected, sim.api(path)[0])
        self.assertEqual(404, self.sim.get("/oauth/authorize?oauth_token=x")[0])

    def test_info_tells_the_flavour_and_what_a_user_types_as_the_api_base(self):
        cases = [(SHARED, "twitter", "", "1"), (GNU_SOCIAL, "gnusocial", "/api", "")]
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
                status, _, body = SHARED.get(SHARED.sign("/oauth/request_token", **options))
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


class LifecycleTest(unittest.TestCase):
    def test_listens_on_loopback_only(self):
        listening = []
        for table in ("/proc/net/tcp", "/proc/net/tcp6"):
            if not os.path.exists(table):
                continue
            with open(table) as lines:
                next(lines)
                for line in lines:
                    local, state = line.split()[1], line.split()[3]
                    address, port = local.split(":")
                    if state == "0A" and int(port, 16) == SHARED.port:
                        listening.append(address)
        self.assertEqual(["0100007F"], listening)

    def test_exit_after_ends_the_server(self):
        sim = Sim("--exit-after", "0.5")
        try:
            self.assertEqual(0, sim.process.wait(20))
            with self.assertRaises(OSError):
                socket.create_connection(("127.0.0.1", sim.port), timeout=2).close()
        finally:
            sim.stop()

    def test_sigterm_stops_it_even_with_a_request_hanging(self):
        sim = Sim("--exit-after", "60")
        try:
            sim.control("POST", "/_sim/faults", {"path": "/*", "type": "hang"})
            hanging = socket.create_connection(("127.0.0.1", sim.port), timeout=5)
            hanging.sendall(b"GET /1/statuses/mentions.xml HTTP/1.1\r\nHost: x\r\n\r\n")
            self.assertEqual(200, sim.request("GET", "/_sim/info")[0])
            sim.process.send_signal(signal.SIGTERM)
            self.assertEqual(0, sim.process.wait(20))
            hanging.close()
        finally:
            sim.stop()

    def test_demo_adds_statuses_over_time(self):
        sim = Sim("--exit-after", "60", "--demo", "--demo-interval", "0.1")
        try:
            deadline = time.monotonic() + 20
            while not any(line.startswith("demo:") for line in sim.lines):
                self.assertLess(time.monotonic(), deadline)
                time.sleep(0.05)
            new_id = [l for l in sim.lines if l.startswith("demo:")][-1].split()[1]
            _, _, body = sim.api("/1/statuses/home_timeline.xml", {"count": "200"})
            self.assertIn(("<id>%s</id>" % new_id).encode(), body)
        finally:
            sim.stop()


if __name__ == "__main__":
    unittest.main()
