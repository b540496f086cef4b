# SPDX-License-Identifier: MIT
"""What every flavour answers from: users, lists, statuses and the timelines they belong to,
tokens, nonces, the request log and the faults, behind one lock."""

import random
import threading
import time

from . import images
from .data import (ACCOUNT, DEMO_ACCESS_SECRET, DEMO_ACCESS_TOKEN, DEMO_POOL, DEMO_STATUSES,
                   LISTS, USERS)
from .faults import FaultTable

MAX_LOG = 10000
# Requests per token (or without one) and period in seconds, as a Mastodon server counts them.
RATE_LIMIT = (300, 300)


class Store:
    def __init__(self, consumer_key, consumer_secret, seed=None):
        self.consumer_key = consumer_key
        self.consumer_secret = consumer_secret
        self.base_url = ""
        self.lock = threading.RLock()
        self.stopping = threading.Event()
        self.random = random.Random(seed)
        self.images = {}
        self.faults = FaultTable(self.lock)
        # A flavour's own start state (its demo statuses, its apps), laid again on every reset.
        self.reset_hooks = []
        # Makes a demo status of the flavour's own kind now and then: (user) -> status or None.
        self.demo_variant = None
        self.reset()

    def reset(self):
        with self.lock:
            self.users = {}
            self.users_by_name = {}
            self.add_user(dict(ACCOUNT, followers=120, following=False))
            for index, (uid, screen, name, location, description) in enumerate(USERS):
                self.add_user({"id": uid, "screen_name": screen, "name": name,
                               "location": location, "description": description,
                               "followers": 40 + 37 * index, "following": True})
            self.lists = []
            for list_id, slug, name, mode, description, members in LISTS:
                self.lists.append({"id": list_id, "slug": slug, "name": name, "mode": mode,
                                   "description": description, "members": list(members)})
            self.statuses = []
            self.next_status_id = 21000000000
            self.notifications = []
            self.next_notification_id = 310000
            self.apps = {}
            self.grants = {}
            self.last_grant = None
            self.bearer_tokens = {}
            self.sessions = set()
            self.rate_limit = RATE_LIMIT
            # How the server departs from the documented behaviour: {"since_id": "ignored" or
            # "unknown_ignored"}.
            self.quirks = {}
            self.rate_windows = {}
            self.request_tokens = {}
            self.last_request_token = None
            self.access_tokens = {DEMO_ACCESS_TOKEN: {"secret": DEMO_ACCESS_SECRET}}
            self.nonces = {}
            self.log = []
            self.next_seq = 1
            self.faults.reset()
            start = time.time() - 60 * len(DEMO_STATUSES)
            for index, (screen, text, raw) in enumerate(DEMO_STATUSES):
                user = self.users_by_name[(screen or ACCOUNT["screen_name"]).lower()]
                status = self.new_status(user, text, raw, start + 60 * index)
                self.place(status, self.natural_timelines(user, text))
            for hook in self.reset_hooks:
                hook()

    # ---- users, lists, statuses --------------------------------------------------------------

    def add_user(self, fields):
        user = {"id": str(fields["id"]), "screen_name": fields.get("screen_name", ""),
                "name": fields.get("name", fields.get("screen_name", "")),
                "location": fields.get("location", ""),
                "description": fields.get("description", ""),
                "followers": int(fields.get("followers", 10)),
                "following": bool(fields.get("following", True))}
        if "profile_image_url" in fields:
            user["profile_image_url"] = str(fields["profile_image_url"])
        self.users[user["id"]] = user
        if user["screen_name"]:
            self.users_by_name[user["screen_name"].lower()] = user
        return user

    def new_status(self, user, text, raw, when=None, status_id=None, extra=None):
        """extra: fields only some flavours show (content, spoiler_text, media, emojis, reblog:
        the status a boost repeats)."""
        with self.lock:
            if status_id is None:
                self.next_status_id += self.random.randint(1000, 99999)
                status_id = str(self.next_status_id)
            else:
                status_id = str(status_id)
                if status_id.isdigit():
                    self.next_status_id = max(self.next_status_id, int(status_id))
            status = {"id": status_id, "user": user, "text": text, "raw": raw,
                      "created_at": time.time() if when is None else when, "timelines": set()}
            status.update(extra or {})
            self.statuses.append(status)
            return status

    def place(self, status, timelines):
        """Puts the status into those timelines; one in the mentions also becomes a mention
        notification."""
        with self.lock:
            status["timelines"] = set(timelines)
            if "mentions" in status["timelines"]:
                self.notify("mention", status["user"], status, status["created_at"])

    def notify(self, kind, user, status=None, when=None):
        with self.lock:
            self.next_notification_id += self.random.randint(1, 99)
            self.notifications.append({"id": str(self.next_notification_id), "type": kind,
                                       "user": user, "status": status,
                                       "created_at": time.time() if when is None else when})

    def natural_timelines(self, user, text):
        timelines = {"home"}
        if "@" + ACCOUNT["screen_name"] in text.lower():
            timelines.add("mentions")
        for entry in self.lists:
            if user["screen_name"] in entry["members"]:
                timelines.add("list:" + entry["id"])
        return timelines

    def find_list(self, key):
        for entry in self.lists:
            if key in (entry["id"], entry["slug"]):
                return entry
        return None

    def timeline_key(self, name):
        if name in ("home", "mentions"):
            return name
        if name.startswith("list:"):
            entry = self.find_list(name[5:])
            if entry:
                return "list:" + entry["id"]
        raise ValueError("unknown timeline %r" % name)

    def newest(self, key, count, since=None):
        """The timeline's statuses newest first, only those above since, at most count."""
        with self.lock:
            chosen = [s for s in self.statuses if key in s["timelines"]]
        chosen.sort(key=lambda s: int(s["id"]) if s["id"].isdigit() else 0, reverse=True)
        if since is not None:
            chosen = [s for s in chosen if s["id"].isdigit() and int(s["id"]) > since]
        return chosen[:count]

    def holds_status(self, status_id):
        with self.lock:
            return any(s["id"].isdigit() and int(s["id"]) == status_id for s in self.statuses)

    def image_for(self, user):
        with self.lock:
            cached = self.images.get(user["id"])
        if cached is not None:
            return cached
        data = images.avatar(user["id"])
        with self.lock:
            self.images[user["id"]] = data
        return data

    # ---- requests ----------------------------------------------------------------------------

    def remember_nonce(self, nonce, keep_seconds):
        with self.lock:
            if nonce in self.nonces:
                return False
            now = time.time()
            if len(self.nonces) > 50000:
                self.nonces = {n: t for n, t in self.nonces.items() if now - t < keep_seconds}
            self.nonces[nonce] = now
            return True

    def log_entry(self, handler, path, query_list, body=b""):
        query = {}
        for name, value in query_list:
            query.setdefault(name, value)
        entry = {"time": time.time(), "method": handler.command, "path": path,
                 "query": query, "query_list": [list(p) for p in query_list],
                 "user_agent": handler.headers.get("User-Agent", ""),
                 "headers": [[name, value] for name, value in handler.headers.items()],
                 "body": body.decode("utf-8", "replace"),
                 "verified": None, "error": None, "status": None, "fault": None}
        with self.lock:
            entry["seq"] = self.next_seq
            self.next_seq += 1
            self.log.append(entry)
            if len(self.log) > MAX_LOG:
                del self.log[: len(self.log) - MAX_LOG]
        return entry

    # ---- console and demo --------------------------------------------------------------------

    def say(self, line):
        try:
            print(line, flush=True)
        except (OSError, ValueError):
            pass

    def demo_tick(self):
        with self.lock:
            user = self.users[self.random.choice(USERS)[0]]
            status = None
            if self.demo_variant is not None and self.random.random() < 0.3:
                status = self.demo_variant(user)
            if status is None:
                text = self.random.choice(DEMO_POOL)
                if self.random.random() < 0.2:
                    text = "@%s %s" % (ACCOUNT["screen_name"], text)
                status = self.new_status(user, text, False)
                self.place(status, self.natural_timelines(user, text))
        self.say("demo: %s by %s in %s" % (status["id"], status["user"]["screen_name"],
                                          ", ".join(sorted(status["timelines"]))))
