# SPDX-License-Identifier: MIT
"""The HTTP server: hands /_sim/ calls to the control interface and every other request to the
flavour, and breaks the answer as an injected fault asks."""

import json
import random
import select
import sys
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qsl, urlsplit

from .control import Control
from .faults import FLAVOUR_KINDS, padded

TEXT_TYPE = "text/plain; charset=utf-8"
JSON_TYPE = "application/json; charset=utf-8"


class Server(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True
    request_queue_size = 64

    def __init__(self, port, store, flavour, verbose=False):
        super().__init__(("127.0.0.1", port), Handler)
        self.store = store
        self.flavour = flavour
        self.control = Control(store, flavour)
        self.verbose = verbose
        store.base_url = "http://127.0.0.1:%d" % self.server_address[1]


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "apisim/1.0"
    sys_version = ""

    def log_message(self, fmt, *args):
        if self.server.verbose:
            sys.stderr.write("apisim: %s\n" % (fmt % args))

    def do_GET(self):
        self.dispatch()

    def do_POST(self):
        self.dispatch()

    def dispatch(self):
        parts = urlsplit(self.path)
        if parts.path.startswith("/_sim/"):
            self.control(parts.path, parts.query)
        elif self.command not in self.server.flavour.METHODS:
            self.send_body(405, TEXT_TYPE, b"Method not allowed\n")
        else:
            self.api(parts.path, parts.query)

    def request_body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length > 0 else b""

    # ---- plumbing ----------------------------------------------------------------------------

    def send_head(self, status, content_type, length, close=False, headers=()):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(length))
        for name, value in headers:
            self.send_header(name, value)
        if close:
            self.send_header("Connection", "close")
            self.close_connection = True
        self.end_headers()

    def send_body(self, status, content_type, body, close=False, headers=()):
        self.send_head(status, content_type, len(body), close, headers)
        self.wfile.write(body)

    def wait_for_client_to_leave(self):
        """Holds the connection silently until the peer closes it or the server stops."""
        stopping = self.server.store.stopping
        connection = self.connection
        while not stopping.is_set():
            readable, _, _ = select.select([connection], [], [], 0.1)
            if readable:
                try:
                    if not connection.recv(4096):
                        break
                except OSError:
                    break
        self.close_connection = True

    # ---- API ---------------------------------------------------------------------------------

    def api(self, path, query_string):
        store = self.server.store
        query_list = parse_qsl(query_string, keep_blank_values=True)
        entry = store.log_entry(self, path, query_list, self.request_body())
        host = self.headers.get("Host") or "127.0.0.1:%d" % self.server.server_address[1]
        uri = "http://%s%s" % (host, self.path)
        fault = store.faults.take(path)
        if fault is not None:
            entry["fault"] = fault["type"]
        kind = fault["type"] if fault else None
        try:
            if kind == "hang":
                self.wait_for_client_to_leave()
                return
            if kind in FLAVOUR_KINDS:
                status, content_type, body, headers = self.server.flavour.fault_answer(fault)
                entry["status"] = status
                self.send_body(status, content_type, body, close=True, headers=headers)
                return
            if kind in ("garbage", "status", "empty"):
                if kind == "garbage":
                    size = fault.get("bytes", 4096)
                    body = random.Random(size).randbytes(size)
                    status, content_type = 200, self.server.flavour.CONTENT_TYPE
                elif kind == "status":
                    status = fault.get("status", 500)
                    body = str(fault.get("body", "")).encode()
                    content_type = fault.get("content_type", TEXT_TYPE)
                else:
                    status, content_type, body = 200, self.server.flavour.CONTENT_TYPE, b""
                entry["status"] = status
                self.send_body(status, content_type, body, close=True)
                return
            if kind == "redirect":
                status = fault.get("status", 302)
                entry["status"] = status
                self.send_response(status)
                self.send_header("Location", str(fault.get("location", "/")))
                self.send_header("Content-Length", "0")
                self.send_header("Connection", "close")
                self.close_connection = True
                self.end_headers()
                return
            if kind == "delay":
                if store.stopping.wait(fault.get("ms", 1000) / 1000.0):
                    self.close_connection = True
                    return
            answer = self.server.flavour.answer(path, uri, dict(entry["query"]), entry)
            status, content_type, body = answer[:3]
            headers = answer[3] if len(answer) > 3 else ()
            entry["status"] = status
            if fault is not None and "mb" in fault:
                body = padded(body, fault["mb"], fault.get("fill"))
            if kind in ("close_after", "stall_after"):
                self.send_head(status, content_type, len(body), close=True, headers=headers)
                self.wfile.write(body[: max(0, fault.get("bytes", 0))])
                if kind == "stall_after":
                    self.wait_for_client_to_leave()
                return
            if kind == "trickle":
                step = max(1, fault.get("bytes", 1024))
                self.send_head(status, content_type, len(body), close=True, headers=headers)
                for offset in range(0, len(body), step):
                    if offset and store.stopping.wait(fault.get("ms", 1000) / 1000.0):
                        return
                    self.wfile.write(body[offset:offset + step])
                return
            if kind == "large" and "mb" not in fault:
                body = padded(body, 1, fault.get("fill"))
            if kind == "large" and fault.get("no_length"):
                # Ended by closing the connection, so the client cannot tell the size ahead.
                self.send_response(status)
                self.send_header("Content-Type", content_type)
                for name, value in headers:
                    self.send_header(name, value)
                self.send_header("Connection", "close")
                self.close_connection = True
                self.end_headers()
                self.wfile.write(body)
                return
            self.send_body(status, content_type, body, close=kind is not None, headers=headers)
        except (BrokenPipeError, ConnectionResetError):
            self.close_connection = True
        except Exception as error:  # a fault of the simulator must still answer
            entry["status"] = 500
            entry["error"] = "internal: %r" % (error,)
            try:
                self.send_body(500, TEXT_TYPE, b"Internal error\n", close=True)
            except OSError:
                self.close_connection = True

    # ---- control interface -------------------------------------------------------------------

    def control(self, path, query_string):
        query = dict(parse_qsl(query_string, keep_blank_values=True))
        payload = {}
        body = self.request_body()
        if body:
            try:
                payload = json.loads(body.decode("utf-8"))
            except (ValueError, UnicodeDecodeError):
                return self.send_json(400, {"error": "body is not JSON"})
        self.send_json(*self.server.control.handle(self.command, path, query, payload))

    def send_json(self, status, value):
        body = json.dumps(value, ensure_ascii=False).encode()
        self.send_body(status, JSON_TYPE, body)
