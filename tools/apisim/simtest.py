# SPDX-License-Identifier: MIT
"""What the simulator's tests share: a simulator process signed against as a client does with
oauthlib, over real loopback HTTP, one per flavour for all test modules."""

import atexit
import http.client
import json
import os
import re
import subprocess
import threading
import unittest
import xml.etree.ElementTree as ET
from urllib.parse import urlencode, urlsplit

from oauthlib.oauth1 import SIGNATURE_TYPE_QUERY, Client

PYTHON = "/usr/bin/python3"
SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "apisim")
KEY = "Xq7RcvN2dLpT9aWm4KbE3s"
SECRET = "h5JfQ8nZr2VtYc7LwP3xKd9GbM6sAe4UoN1iRy0T"


class Sim:
    """One simulator process; its console is drained on a thread so it can never block."""

    def __init__(self, *arguments):
        # Without the caller's byte code setting: the simulator has to keep the tree clean itself.
        environment = {name: value for name, value in os.environ.items()
                       if name != "PYTHONDONTWRITEBYTECODE"}
        self.process = subprocess.Popen([PYTHON, SCRIPT, "--port", "0", *arguments],
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                        text=True, encoding="utf-8", env=environment)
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

    def request(self, method, target, body=None, timeout=10, headers=None, form=None):
        """Returns (status, headers, body bytes); body goes as JSON, form (pairs or a
        mapping) form-encoded."""
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=timeout)
        try:
            headers = dict(headers or {}, **{"User-Agent": "apisim-test"})
            data = None
            if body is not None:
                data = json.dumps(body).encode()
                headers["Content-Type"] = "application/json"
            elif form is not None:
                data = urlencode(form).encode()
                headers["Content-Type"] = "application/x-www-form-urlencoded"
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


RUNNING = {}


def simulator(flavour):
    """The one simulator of that flavour the tests share; started on first use."""
    if flavour not in RUNNING:
        RUNNING[flavour] = Sim("--exit-after", "120", "--flavour", flavour)
    return RUNNING[flavour]


@atexit.register
def stop_simulators():
    for sim in RUNNING.values():
        sim.stop()


class SimTestCase(unittest.TestCase):
    """Shares one simulator, reset before each test."""

    def shared(self):
        return simulator("twitter")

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
