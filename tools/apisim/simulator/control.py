# SPDX-License-Identifier: MIT
"""The JSON control interface under /_sim/: statuses in, the request log and PINs out, faults,
reset. The same for every flavour."""

import fnmatch

from .data import ACCOUNT, DEMO_ACCESS_TOKEN, USERS
from .faults import FLAVOUR_KINDS


class Control:
    def __init__(self, store, flavour):
        self.store = store
        self.flavour = flavour

    def handle(self, method, path, query, payload):
        """Returns (HTTP status, JSON value) for one control call."""
        store = self.store
        name = (method, path)
        try:
            if name == ("GET", "/_sim/info"):
                return 200, self.info()
            if name == ("POST", "/_sim/statuses"):
                return 200, {"ids": self.add_statuses(payload)}
            if name == ("POST", "/_sim/statuses/clear"):
                with store.lock:
                    if payload.get("timeline"):
                        key = store.timeline_key(payload["timeline"])
                        for status in store.statuses:
                            status["timelines"].discard(key)
                        if key == "mentions":
                            store.notifications = [n for n in store.notifications
                                                   if n["type"] != "mention"]
                    else:
                        store.statuses.clear()
                        store.notifications.clear()
                return 200, {"ok": True}
            if name == ("GET", "/_sim/log"):
                since = int(query.get("since", 0))
                pattern = query.get("path")
                with store.lock:
                    entries = [dict(e) for e in store.log if e["seq"] > since
                               and (not pattern or fnmatch.fnmatchcase(e["path"], pattern))]
                return 200, {"requests": entries}
            if name == ("POST", "/_sim/log/clear"):
                with store.lock:
                    store.log.clear()
                return 200, {"ok": True}
            if name == ("GET", "/_sim/pin"):
                with store.lock:
                    token = query.get("oauth_token") or store.last_request_token
                    entry = store.request_tokens.get(token) if token else None
                if entry is None:
                    return 404, {"error": "unknown request token"}
                return 200, {"oauth_token": token, "pin": entry["pin"], "used": entry["used"]}
            if name == ("GET", "/_sim/faults"):
                return 200, {"faults": store.faults.listed()}
            if name == ("POST", "/_sim/faults"):
                kind = payload.get("type") if isinstance(payload, dict) else None
                if kind in FLAVOUR_KINDS and kind not in self.flavour.FAULTS:
                    raise ValueError("the flavour %s has no fault %s" % (self.flavour.NAME, kind))
                return 200, store.faults.add(payload)
            if name == ("POST", "/_sim/faults/clear"):
                store.faults.clear()
                return 200, {"ok": True}
            if name == ("GET", "/_sim/authorization"):
                with store.lock:
                    grant = store.grants.get(store.last_grant)
                    if grant is None:
                        return 404, {"error": "no authorization yet"}
                    return 200, {key: grant[key] for key in ("code", "client_id",
                                                             "redirect_uri", "location",
                                                             "used")}
            if name == ("POST", "/_sim/authorization/expire"):
                with store.lock:
                    for grant in store.grants.values():
                        grant["expires"] = 0
                return 200, {"ok": True}
            if name == ("GET", "/_sim/tokens"):
                with store.lock:
                    return 200, {"tokens": [
                        {"token": token, "client_id": held["client_id"],
                         "scopes": held["scopes"], "revoked": held["revoked"]}
                        for token, held in store.bearer_tokens.items()]}
            if name == ("POST", "/_sim/rate_limit"):
                limit, period = int(payload["limit"]), float(payload.get("period", 300))
                if limit < 1 or period <= 0:
                    raise ValueError("limit and period must be positive")
                with store.lock:
                    store.rate_limit = (limit, period)
                    store.rate_windows.clear()
                return 200, {"ok": True}
            if name == ("POST", "/_sim/quirks"):
                known = {"since_id": ("honoured", "ignored", "unknown_ignored")}
                for quirk, value in payload.items():
                    if value not in known.get(quirk, ()):
                        raise ValueError("unknown quirk %s=%r" % (quirk, value))
                with store.lock:
                    store.quirks.update(payload)
                return 200, {"quirks": dict(store.quirks)}
            if name == ("POST", "/_sim/reset"):
                store.reset()
                return 200, {"ok": True}
            own = getattr(self.flavour, "control", None)
            answer = own(method, path, payload) if own else None
            if answer is not None:
                return answer
        except (ValueError, TypeError, KeyError, AttributeError) as error:
            return 400, {"error": str(error)}
        return 404, {"error": "no such control call"}

    def info(self):
        store = self.store
        return dict(self.flavour.extra_info(), **{
            "base_url": store.base_url, "flavour": self.flavour.NAME,
            "api_base": self.flavour.api_base(),
            "version_segment": self.flavour.VERSION_SEGMENT,
            "consumer_key": store.consumer_key,
            "consumer_secret": store.consumer_secret, "user_id": ACCOUNT["id"],
            "screen_name": ACCOUNT["screen_name"], "access_token": DEMO_ACCESS_TOKEN,
            "access_token_secret": self.flavour.ACCESS_SECRET,
            "lists": [{"id": e["id"], "name": e["name"], "slug": e["slug"]} for e in store.lists],
            "users": [{"id": u["id"], "screen_name": u["screen_name"]}
                      for u in store.users.values()],
        })

    def add_statuses(self, payload):
        store = self.store
        if not isinstance(payload, dict):
            raise ValueError("body must be a JSON object")
        items = payload.get("statuses")
        if items is None:
            items = [payload]
        names = payload.get("timelines") or [payload.get("timeline", "home")]
        ids = []
        with store.lock:
            keys = {store.timeline_key(n) for n in names}
            for item in items:
                user = self.status_user(item)
                text = item.get("raw_text", item.get("text", ""))
                if not isinstance(text, str):
                    raise ValueError("text must be a string")
                extra = self.status_extra(item)
                booster = item.get("boosted_by")
                if item.get("repost_of") is not None:
                    # A repost of a post already held, however old.
                    reposted = [s for s in store.statuses if s["id"] == str(item["repost_of"])]
                    if not reposted:
                        raise ValueError("unknown status %r" % item["repost_of"])
                    text, extra = "", {"reblog": reposted[0]}
                elif booster is not None:
                    booster = self.status_user({"user": booster})
                    boosted = store.new_status(user, text, "raw_text" in item, extra=extra)
                    user, text, extra = booster, "", {"reblog": boosted}
                status = store.new_status(user, text, "raw_text" in item,
                                          status_id=item.get("id"), extra=extra)
                if item.get("timelines") or item.get("timeline"):
                    store.place(status, {store.timeline_key(n) for n in
                                         (item.get("timelines") or [item["timeline"]])})
                else:
                    store.place(status, keys)
                ids.append(status["id"])
        return ids

    @staticmethod
    def status_extra(item):
        """The fields only the JSON flavours show, checked for their types."""
        extra = {}
        for name, kind in (("content", str), ("spoiler_text", str), ("sensitive", bool),
                           ("visibility", str), ("language", str), ("media", list),
                           ("emojis", list), ("reply_to", str), ("quote_of", str)):
            if name in item:
                if not isinstance(item[name], kind):
                    raise ValueError("%s must be a %s" % (name, kind.__name__))
                extra[name] = item[name]
        for medium in extra.get("media", []):
            if not isinstance(medium, dict):
                raise ValueError("each medium must be an object")
        return extra

    def status_user(self, item):
        store = self.store
        if "user" in item and item["user"] is None:
            return None
        wanted = item.get("user", USERS[0][1])
        if isinstance(wanted, str):
            user = store.users_by_name.get(wanted.lower()) or store.users.get(wanted)
            if user is None:
                raise ValueError("unknown user %r" % wanted)
            return user
        if isinstance(wanted, dict) and "id" in wanted:
            return store.add_user(wanted)
        raise ValueError("user must be a screen name, an object with an id, or null")
