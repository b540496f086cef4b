# SPDX-License-Identifier: MIT
"""The original service's flavour: the PIN flow, the signature check, the XML documents."""

import re
import struct
import time
import unittest
import zlib
import xml.etree.ElementTree as ET
from urllib.parse import parse_qsl, urlsplit

from oauthlib.oauth1 import Client

from simtest import KEY, SECRET, SimTestCase

STATUS_FIELDS = ["created_at", "id", "text", "source", "truncated", "in_reply_to_status_id",
                 "in_reply_to_user_id", "favorited", "in_reply_to_screen_name", "user", "geo"]
USER_FIELDS = ["id", "name", "screen_name", "location", "description", "profile_image_url",
               "url", "protected", "followers_count"]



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

if __name__ == "__main__":
    unittest.main()
