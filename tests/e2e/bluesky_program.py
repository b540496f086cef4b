#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""The whole program under a real X server against the simulator's Bluesky PDS.

Usage: bluesky_program.py CORVANE_EXECUTABLE APISIM
Run under tests/x11/run-under-x11. Nothing is configured: the handle and an app password are
typed into the server settings the program offers, Start polls, a repost, a reply mentioning the
account and a list post reach the band once each, the access token expires and is renewed without
the user seeing it, Stop and Start go on where they stopped, a start with --start polls by itself,
and forgetting the account deletes its session on the server.
"""

import json
import os
import re
import shutil
import subprocess
import sys
import time
import tempfile
import urllib.request

from desktop import (Failure, activate, caption_of, check, find_window, key, private_environment,
                     run, wait_for)
from whole_program import (Simulator, account_name_pixels, avatar_colours, band_icon,
                           end_run, report_failure)

TIMELINE = "/xrpc/app.bsky.feed.getTimeline"
LIST_FEED = "/xrpc/app.bsky.feed.getListFeed"
NOTIFICATIONS = "/xrpc/app.bsky.notification.listNotifications"
REFRESH = "/xrpc/com.atproto.server.refreshSession"
DELETE = "/xrpc/com.atproto.server.deleteSession"
SERVER_DIALOG = "サーバの設定"


def xrpc(sim, nsid, token=None, body=None, **params):
    """A call of the test's own, beside the program's session."""
    query = "&".join("%s=%s" % (name, urllib.request.quote(str(value), safe=""))
                     for name, value in params.items())
    request = urllib.request.Request(
        "%s/xrpc/%s%s" % (sim.base, nsid, "?" + query if query else ""),
        data=json.dumps(body).encode() if body is not None else None,
        headers={"Content-Type": "application/json",
                 **({"Authorization": "Bearer " + token} if token else {})})
    with urllib.request.urlopen(request, timeout=10) as answer:
        return json.loads(answer.read())


def handle_of(user):
    return user["screen_name"].replace("_", "-") + ".bsky.sim"


def ok_requests(sim, path):
    return [r for r in sim.requests(path) if r["status"] == 200]


def log_text(path):
    with open(path, errors="replace") as log:
        return log.read()


def queued_counts(log_path, request):
    """How many posts each logged poll of a timeline queued."""
    return [int(m) for m in re.findall(
        r"^.*%s.* statuses read, (\d+) queued$" % re.escape(request), log_text(log_path), re.M)]


def sign_in(sim, config_dir):
    """The server settings, offered because nothing is configured: the handle with a leading @
    as people write it, the app password and the simulator as the entryway."""
    dialog = wait_for("the server settings offered on the first start",
                      lambda: find_window(SERVER_DIALOG))
    activate(dialog)
    for keys, text in (("alt+b", None), ("alt+h", "@" + sim.info["handle"]),
                       ("alt+p", sim.info["app_password"]), ("alt+e", sim.base)):
        run("xdotool", "key", keys)
        if text is None:
            # A mnemonic clicks its check box after the button's press animation (100 ms); the
            # fields open only then.
            time.sleep(0.5)
        else:
            run("xdotool", "key", "ctrl+a", "BackSpace")
            run("xdotool", "type", "--delay", "20", text)
    run("xdotool", "key", "Return")
    wait_for("the server settings to close", lambda: find_window(SERVER_DIALOG) is None,
             timeout=30)
    with open(os.path.join(config_dir, "corvane.conf")) as conf:
        text = conf.read()
    check("kind=bluesky\n" in text, "the kind was not saved: " + text)
    check("api_base=%s\n" % sim.base in text, "the PDS was not saved: " + text)
    sessions = [r for r in ok_requests(sim, "/xrpc/com.atproto.server.createSession")
                if not r["user_agent"].startswith("Python")]
    check(len(sessions) == 1, "not one session opened: %r" % sessions)
    for name in os.listdir(config_dir):
        with open(os.path.join(config_dir, name), errors="replace") as stored:
            check(sim.info["app_password"] not in stored.read(), "the app password is stored")


def main(executable, apisim):
    workdir = tempfile.mkdtemp(prefix="corvane-e2e-bluesky-")
    app_dir = os.path.join(workdir, "app")
    os.makedirs(app_dir)
    exe = os.path.join(app_dir, "corvane")
    shutil.copy2(executable, exe)
    caption = caption_of(exe)

    sim = Simulator(apisim, workdir, "bluesky")
    program = None
    failed = True
    log_path = os.path.join(workdir, "corvane.log")
    try:
        own = xrpc(sim, "com.atproto.server.createSession",
                   body={"identifier": sim.info["handle"], "password": sim.info["password"]})
        avatars = {u["screen_name"]: xrpc(sim, "app.bsky.actor.getProfile", own["accessJwt"],
                                          actor=handle_of(u))["avatar"]
                   for u in sim.info["users"] if u["screen_name"] != "corvane_demo"}
        sim.info["users"] = [u for u in sim.info["users"] if u["screen_name"] in avatars]
        colours = avatar_colours(sim, workdir, lambda user: avatars[user["screen_name"]])
        by_name = {name: colour for colour, name in colours.items()}
        lists = xrpc(sim, "app.bsky.graph.getLists", own["accessJwt"],
                     actor=sim.info["handle"])["lists"]
        tech = [entry["uri"] for entry in lists if entry["name"] == "Tech"][0]
        tech_list = [entry for entry in sim.info["lists"] if entry["name"] == "Tech"][0]

        env = private_environment(workdir)
        # The simulator is its own PLC directory: the handle's DID document lies there.
        env["CORVANE_PLC_DIRECTORY"] = sim.base
        config_dir = os.path.join(env["XDG_CONFIG_HOME"], "corvane")
        # A user who follows the mentions and a list as well as the home timeline.
        os.makedirs(config_dir, mode=0o700)
        with open(os.path.join(config_dir, "Setting.ini"), "w", encoding="utf-8") as ini:
            ini.write("[TL]\nHome=1\nMention=1\nListIds=%s\n" % tech)
        program = subprocess.Popen([exe, "--verbose"], env=env, cwd=workdir,
                                   stdout=open(log_path, "w"), stderr=subprocess.STDOUT)
        control = wait_for("the control window", lambda: find_window(caption))
        screen_height = int(run("xdotool", "getdisplaygeometry").stdout.split()[1])
        # The session opened now comes with an access token already expired: the first poll
        # finds it so, and the program renews it by itself.
        sim.control("POST", "session_lifetime", {"seconds": 0})
        sign_in(sim, config_dir)
        sim.control("POST", "session_lifetime", {"seconds": 7200})
        wait_for("the account name", lambda: account_name_pixels(control) > 20, timeout=30)
        with open(os.path.join(config_dir, "Setting.ini"), encoding="utf-8") as ini:
            stored = ini.read()
        check("ScreenName=%s\n" % sim.info["handle"] in stored, "the handle was not saved")

        # An old post, then a page's worth of the account's own: the first poll shows the
        # account's posts only, so the old post's author shows later by its repost alone.
        sim.control("POST", "statuses/clear")
        old = sim.control("POST", "statuses", {"timeline": "home", "statuses": [
            {"text": "an old post", "user": "taro_s"}]})["ids"][0]
        mine = sim.control("POST", "statuses", {"timeline": "home", "statuses": [
            {"text": "mine %d" % n, "user": "corvane_demo"} for n in range(20)]})["ids"][-1]
        sim.control("POST", "log/clear")
        key(control, "alt+s")
        wait_for("the first poll", lambda: ok_requests(sim, TIMELINE), timeout=30)
        check(ok_requests(sim, REFRESH), "the expired access token was not renewed")
        wait_for("the first round's end", lambda: queued_counts(log_path, "getListFeed"),
                 timeout=60)
        # A repost of the old post, a reply mentioning the account and a list post.
        sim.control("POST", "statuses", {"timeline": "home", "statuses": [
            {"repost_of": old, "user": "hanako_y"}]})
        sim.control("POST", "statuses", {"timeline": "mentions", "statuses": [
            {"text": "@%s 返信です" % sim.info["handle"], "user": "sakura_dev",
             "reply_to": mine}]})
        sim.control("POST", "statuses", {"timeline": "list:" + tech_list["id"], "statuses": [
            {"text": "list words", "user": "kenji_t"}]})
        wanted = {"taro_s", "sakura_dev", "kenji_t"}
        seen = set()

        def all_seen():
            user = band_icon({by_name[n]: n for n in wanted}, screen_height)
            if user:
                seen.add(user)
            return seen == wanted
        wait_for("the repost, the reply and the list post on the band", all_seen, timeout=200,
                 interval=0.3)
        # Each once: the account's own page on the first poll, then the repost.
        for request, posts in (("getTimeline", 21), ("listNotifications", 1), ("getListFeed", 1)):
            queued = queued_counts(log_path, request)
            check(sum(queued) == posts, "%s queued %r" % (request, queued))

        # Stop, then Start again: nothing already shown comes again.
        key(control, "alt+t")
        sim.control("POST", "log/clear")
        key(control, "alt+s")
        wait_for("the poll after restarting", lambda: ok_requests(sim, TIMELINE))
        wait_for("the restart's poll in the log",
                 lambda: len(queued_counts(log_path, "getTimeline")) >= 3)
        check(queued_counts(log_path, "getTimeline")[-1] == 0, "restart showed old posts again")
        key(control, "alt+t")
        key(control, "Escape")
        check(program.wait(20) == 0, "bad exit status")

        # Started again with --start, the stored session polls without a button pressed.
        sim.control("POST", "log/clear")
        program = subprocess.Popen([exe, "--start"], env=env, cwd=workdir,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for("a poll without Start pressed", lambda: ok_requests(sim, TIMELINE), timeout=30)
        control = wait_for("the control window", lambda: find_window(caption))
        key(control, "alt+t")

        # Forgetting the account deletes its session on the server and here.
        key(control, "alt+f")
        wait_for("the session deleted", lambda: ok_requests(sim, DELETE), timeout=30)
        wait_for("an empty account name", lambda: account_name_pixels(control) == 0)
        with open(os.path.join(config_dir, "Setting.ini"), encoding="utf-8") as ini:
            check(not re.search(r"^OAuthToken=.+$", ini.read(), re.M),
                  "the token is still stored")
        key(control, "Escape")
        check(program.wait(20) == 0, "bad exit status after forgetting")

        text = log_text(log_path)
        for secret in (sim.info["app_password"], "eyJ"):
            check(secret not in text, "the log holds a secret")
        failed = False
        print("end to end (bluesky): passed")
        return 0
    except Failure as failure:
        return report_failure(failure, workdir)
    finally:
        end_run(program, sim, workdir, failed)


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:3]))
