# SPDX-License-Identifier: MIT
"""The HTTP server: loopback only, its lifetime, and the faults it injects into answers."""

import http.client
import os
import re
import signal
import socket
import time
import unittest
import xml.etree.ElementTree as ET
from urllib.parse import urlsplit

from simtest import Sim, SimTestCase, simulator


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



class LifecycleTest(unittest.TestCase):
    def test_listens_on_loopback_only(self):
        sim_port = simulator("twitter").port
        listening = []
        for table in ("/proc/net/tcp", "/proc/net/tcp6"):
            if not os.path.exists(table):
                continue
            with open(table) as lines:
                next(lines)
                for line in lines:
                    local, state = line.split()[1], line.split()[3]
                    address, port = local.split(":")
                    if state == "0A" and int(port, 16) == sim_port:
                        listening.append(address)
        self.assertEqual(["0100007F"], listening)

    def test_leaves_no_byte_code_in_the_source_tree(self):
        simulator("twitter")
        package = os.path.join(os.path.dirname(os.path.abspath(__file__)), "simulator")
        self.assertEqual([], [name for name in os.listdir(package)
                              if name == "__pycache__" or name.endswith(".pyc")])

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
