# SPDX-License-Identifier: MIT
"""The command line: which flavour, which port, how long; the demo's pace."""

import argparse
import signal
import threading
import time

from .data import ACCOUNT, DEMO_ACCESS_TOKEN, DEMO_CONSUMER_KEY, DEMO_CONSUMER_SECRET, \
    DEMO_PASSWORD
from .bluesky import BlueskyFlavour
from .gnusocial import GnuSocialFlavour
from .mastodon import MastodonFlavour
from .server import Server
from .store import Store
from .twitter import TwitterFlavour

DESCRIPTION = ("Local stand-in for the microblogging service: REST API v1 (XML) and OAuth 1.0 "
               "by PIN, a Mastodon server's API (JSON) and OAuth 2, or a Bluesky PDS (XRPC).")
FLAVOURS = {flavour.NAME: flavour for flavour in (TwitterFlavour, GnuSocialFlavour,
                                                  MastodonFlavour, BlueskyFlavour)}


def parse_arguments(argv):
    parser = argparse.ArgumentParser(description=DESCRIPTION)
    parser.add_argument("--port", type=int, default=0, help="port on 127.0.0.1; 0 = any free")
    parser.add_argument("--flavour", choices=sorted(FLAVOURS), default=TwitterFlavour.NAME,
                        help="the kind of server to answer as")
    parser.add_argument("--exit-after", type=float, default=0,
                        help="stop by itself after this many seconds (0 = run until signalled)")
    parser.add_argument("--consumer-key", default=DEMO_CONSUMER_KEY)
    parser.add_argument("--consumer-secret", default=DEMO_CONSUMER_SECRET)
    parser.add_argument("--demo", action="store_true", help="post new statuses over time")
    parser.add_argument("--demo-interval", type=float, default=5.0, help="seconds between them")
    parser.add_argument("--seed", type=int, default=None, help="seed for ids and demo choices")
    parser.add_argument("--verbose", action="store_true", help="print every request on stderr")
    return parser.parse_args(argv)


def main(argv):
    args = parse_arguments(argv)
    store = Store(args.consumer_key, args.consumer_secret, args.seed)
    flavour = FLAVOURS[args.flavour](store)
    server = Server(args.port, store, flavour, args.verbose)
    store.say("listening on " + store.base_url)
    store.say("API base (%s): %s" % (flavour.NAME, flavour.api_base()))
    store.say("consumer key: %s" % store.consumer_key)
    store.say("consumer secret: %s" % store.consumer_secret)
    store.say("account: %s (id %s), access token %s, secret %s" % (
        ACCOUNT["screen_name"], ACCOUNT["id"], DEMO_ACCESS_TOKEN, flavour.ACCESS_SECRET))
    if flavour.NAME == MastodonFlavour.NAME:
        store.say("login on the authorization page: %s, password %s" % (ACCOUNT["screen_name"],
                                                                         DEMO_PASSWORD))
    if flavour.NAME == BlueskyFlavour.NAME:
        info = flavour.extra_info()
        store.say("handle %s (%s), password %s, app password %s" % (
            info["handle"], info["did"], info["password"], info["app_password"]))

    stop = threading.Event()

    def on_signal(number, frame):
        stop.set()

    signal.signal(signal.SIGTERM, on_signal)
    signal.signal(signal.SIGINT, on_signal)
    serving = threading.Thread(target=server.serve_forever, kwargs={"poll_interval": 0.1},
                               daemon=True)
    serving.start()

    deadline = time.monotonic() + args.exit_after if args.exit_after > 0 else None
    next_demo = time.monotonic() + args.demo_interval
    while not stop.is_set():
        now = time.monotonic()
        if deadline is not None and now >= deadline:
            break
        wake = deadline if deadline is not None else now + 3600
        if args.demo:
            if now >= next_demo:
                store.demo_tick()
                next_demo = now + max(0.1, args.demo_interval)
            wake = min(wake, next_demo)
        stop.wait(max(0.0, wake - now))

    store.stopping.set()
    server.shutdown()
    server.server_close()
    store.say("stopped")
    return 0
