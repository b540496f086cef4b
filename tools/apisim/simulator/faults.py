# SPDX-License-Identifier: MIT
"""Injected faults: which requests they hit, and the padding that makes an answer large."""

import fnmatch

# The last ones are answered by the flavour in its own words; not every flavour has them.
FLAVOUR_KINDS = ("rate_limit", "revoked")
KINDS = ("delay", "hang", "close_after", "stall_after", "trickle", "garbage", "status", "empty",
         "large", "redirect") + FLAVOUR_KINDS


class FaultTable:
    """The faults set through the control interface; the first whose pattern matches wins."""

    def __init__(self, lock):
        self.lock = lock
        self.reset()

    def reset(self):
        with self.lock:
            self.faults = []
            self.next_id = 1

    def clear(self):
        with self.lock:
            self.faults.clear()

    def listed(self):
        with self.lock:
            return [dict(f) for f in self.faults]

    def take(self, path):
        with self.lock:
            for fault in self.faults:
                if fnmatch.fnmatchcase(path, fault["path"]):
                    if fault.get("count") is not None:
                        fault["count"] -= 1
                        if fault["count"] <= 0:
                            self.faults.remove(fault)
                    return dict(fault)
        return None

    def add(self, settings):
        if not isinstance(settings, dict) or settings.get("type") not in KINDS:
            raise ValueError("type must be one of " + ", ".join(KINDS))
        if not isinstance(settings.get("path"), str) or not settings["path"]:
            raise ValueError("path pattern missing")
        fault = dict(settings)
        for name in ("ms", "bytes", "status", "count", "seconds"):
            if name in fault and fault[name] is not None:
                fault[name] = int(fault[name])
        if "mb" in fault:
            fault["mb"] = float(fault["mb"])
            if not 0 <= fault["mb"] <= 256:
                raise ValueError("mb must lie between 0 and 256")
        with self.lock:
            fault["id"] = self.next_id
            self.next_id += 1
            self.faults.append(fault)
        return fault


def padded(body, megabytes, fill=None):
    """The body grown to the size asked for: white space after it, which XML readers skip, or
    with fill (markup such as "<status/>") repeated before the root's closing tag, the rest of
    the size made up with blanks there."""
    missing = int(min(float(megabytes), 256.0) * 1024 * 1024) - len(body)
    if missing <= 0:
        return body
    if fill:
        unit = fill.encode()
        inside = unit * (missing // len(unit)) + b" " * (missing % len(unit))
        end = body.rfind(b"</")
        if end < 0:
            end = len(body)
        return body[:end] + inside + body[end:]
    line = b" " * 1023 + b"\n"
    return body + (line * (missing // len(line) + 1))[:missing]
