#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""The whole program under a real X server against the simulator's Mastodon-API server.

Usage: mastodon_program.py CORVANE_EXECUTABLE APISIM
Run under tests/x11/run-under-x11. Nothing is configured: the server's address is typed into the
server settings the program offers, the program registers itself, the account is authorized
through the loopback redirect and once more with the code the server shows, Start polls, a boost,
a content warning and a mention reach the band, Stop and Start go on from the since_id, a start
with --start polls by itself, and forgetting the account revokes its token on the server.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import urllib.parse
import urllib.request

from desktop import (Failure, activate, caption_of, check, find_window, key, private_environment,
                     run, wait_for)
from whole_program import (Simulator, account_name_pixels, avatar_colours, band_icon,
                           end_run, report_failure)

HOME = "/api/v1/timelines/home"
SERVER_DIALOG = "サーバの設定"
PIN_DIALOG = "アカウントの認証"

# Stands in for the browser. It records each URL it is asked to open; while the file "approve"
# lies beside it, it also signs in on the authorization page as the demo user would and follows
# the redirect to the program's loopback address.
BROWSER = r'''#!/usr/bin/python3
import os, sys, urllib.error, urllib.request
work = %r
with open(os.path.join(work, "opened.txt"), "a") as out:
    out.write(sys.argv[1] + "\n")
with open(os.path.join(work, "browser-environment.txt"), "w") as out:
    out.write("\n".join(os.environ))
if not os.path.exists(os.path.join(work, "approve")):
    sys.exit(0)

class Keep(urllib.request.HTTPRedirectHandler):
    def redirect_request(self, *args):
        return None

try:
    urllib.request.build_opener(Keep).open(sys.argv[1] + "&_sim_approve=1", timeout=10)
    sys.exit("no redirect")
except urllib.error.HTTPError as answer:
    target = answer.headers["Location"]
with urllib.request.urlopen(target, timeout=10) as page:
    with open(os.path.join(work, "loopback-page.html"), "wb") as out:
        out.write(page.read())
'''


def tokens(sim):
    return {t["token"]: t for t in sim.control("GET", "tokens")["tokens"]}


def stored_account(config_dir):
    with open(os.path.join(config_dir, "Setting.ini"), encoding="utf-8") as ini:
        return ini.read()


def type_address(sim, config_dir):
    """The server settings, offered because nothing is configured: the address alone."""
    dialog = wait_for("the server settings offered on the first start",
                      lambda: find_window(SERVER_DIALOG))
    activate(dialog)
    # The address has the focus.
    run("xdotool", "key", "ctrl+a", "BackSpace")
    run("xdotool", "type", "--delay", "20", sim.base)
    run("xdotool", "key", "Return")
    wait_for("the server settings to close", lambda: find_window(SERVER_DIALOG) is None,
             timeout=30)
    with open(os.path.join(config_dir, "corvane.conf")) as conf:
        text = conf.read()
    check("kind=mastodon\n" in text, "the kind found was not saved: " + text)
    check("api_base=%s\n" % sim.base in text, "the address was not saved: " + text)
    registrations = [r for r in sim.requests("/api/v1/apps") if r["status"] == 200]
    check(len(registrations) == 1, "not registered once: %r" % registrations)
    client_id = re.search(r"^consumer_key=(.+)$", text, re.M)
    check(client_id is not None and client_id.group(1) != sim.consumer_key,
          "the registered client id was not saved: " + text)
    check("client_secret" not in text and not re.search(r"^consumer_secret=[0-9a-zA-Z_-]{20,}$",
                                                           text, re.M),
          "the client secret is stored in plain text")


def type_code_url(pin_dialog, opened):
    """The dialog's way to a code to type: the page it opens shows the code instead of
    redirecting."""
    # The browser was asked for the page that redirects when the dialog opened.
    wait_for("the browser launch", lambda: os.path.exists(opened))
    key(pin_dialog, "alt+e")
    url = wait_for("the page that shows a code",
                   lambda: len(open(opened).read().split()) == 2 and open(opened).read())
    url = url.split()[-1]
    check("redirect_uri=urn%3Aietf%3Awg%3Aoauth%3A2.0%3Aoob" in url, "not the code page: " + url)
    return url


def forget_account(control):
    key(control, "alt+f")


def main(executable, apisim):
    workdir = tempfile.mkdtemp(prefix="corvane-e2e-mastodon-")
    app_dir = os.path.join(workdir, "app")
    os.makedirs(app_dir)
    exe = os.path.join(app_dir, "corvane")
    shutil.copy2(executable, exe)
    caption = caption_of(exe)
    bin_dir = os.path.join(workdir, "bin")
    os.makedirs(bin_dir)
    with open(os.path.join(bin_dir, "xdg-open"), "w") as opener:
        opener.write(BROWSER % workdir)
    os.chmod(os.path.join(bin_dir, "xdg-open"), 0o755)
    opened = os.path.join(workdir, "opened.txt")
    approve = os.path.join(workdir, "approve")

    sim = Simulator(apisim, workdir, "mastodon")
    program = None
    failed = True
    log_path = os.path.join(workdir, "corvane.log")
    try:
        colours = avatar_colours(
            sim, workdir,
            lambda user: "%s/system/accounts/avatars/%s/original.png" % (sim.base, user["id"]))
        env = private_environment(workdir)
        env["PATH"] = bin_dir + os.pathsep + env["PATH"]
        for name in ("BROWSER", "DEFAULT_BROWSER"):
            env.pop(name, None)
        config_dir = os.path.join(env["XDG_CONFIG_HOME"], "corvane")
        # A user who follows the mentions as well as the home timeline.
        os.makedirs(config_dir, mode=0o700)
        with open(os.path.join(config_dir, "Setting.ini"), "w", encoding="utf-8") as ini:
            ini.write("[TL]\nHome=1\nMention=1\n")
        program = subprocess.Popen([exe, "--verbose"], env=env, cwd=workdir,
                                   stdout=open(log_path, "w"), stderr=subprocess.STDOUT)
        control = wait_for("the control window", lambda: find_window(caption))
        screen_height = int(run("xdotool", "getdisplaygeometry").stdout.split()[1])
        type_address(sim, config_dir)
        wait_for("an empty account name", lambda: account_name_pixels(control) == 0)

        # Authorization through the loopback redirect: the browser brings the code back.
        initial_tokens = set(tokens(sim))
        open(approve, "w").close()
        key(control, "alt+a")
        url = wait_for("the browser launch", lambda: os.path.exists(opened) and open(opened).read())
        query = urllib.parse.parse_qs(urllib.parse.urlsplit(url.split()[0]).query)
        check(query.get("code_challenge_method") == ["S256"] and "state" in query,
              "no PKCE or state in " + url)
        check(re.match(r"http://127\.0\.0\.1:\d+/", query.get("redirect_uri", [""])[0]),
              "not a loopback redirect: " + url)
        wait_for("the account name", lambda: account_name_pixels(control) > 20, timeout=30)
        check(find_window(PIN_DIALOG) is None, "the dialog stayed open after the redirect")
        check("ScreenName=corvane_demo" in stored_account(config_dir), "account name not saved")
        with open(os.path.join(workdir, "loopback-page.html"), encoding="utf-8") as page:
            check("<html" in page.read().lower(), "the browser got no page from the loopback")
        with open(os.path.join(workdir, "browser-environment.txt")) as inherited:
            check("CORVANE_" not in inherited.read(), "the browser inherited the configuration")
        first_tokens = set(tokens(sim)) - initial_tokens
        check(len(first_tokens) == 1, "not one token for the redirected code")

        # Once more with the code the server shows, as when the browser runs elsewhere.
        os.remove(approve)
        os.remove(opened)
        key(control, "alt+a")
        pin_dialog = wait_for("the authorization dialog", lambda: find_window(PIN_DIALOG))
        code_url = type_code_url(pin_dialog, opened)
        with urllib.request.urlopen(code_url + "&_sim_approve=1", timeout=10) as page:
            code = re.search(r'class="oauth-code"[^>]*value="([^"]+)"', page.read().decode())
        check(code is not None, "the server showed no code")
        activate(pin_dialog)
        run("xdotool", "type", "--delay", "40", code.group(1))
        run("xdotool", "key", "Return")
        wait_for("the dialog to close", lambda: find_window(PIN_DIALOG) is None, timeout=30)
        held = tokens(sim)
        new = [t for t in held if t not in first_tokens | initial_tokens]
        check(len(new) == 1 and not held[new[0]]["revoked"], "no token for the typed code")
        token = new[0]
        # The replaced token is revoked on a worker once the new one is stored.
        wait_for("the replaced token revoked",
                 lambda: all(tokens(sim)[t]["revoked"] for t in first_tokens), timeout=30)

        # The settings dialog offers the account's lists, read from the server.
        sim.control("POST", "log/clear")
        key(control, "alt+c")
        settings = wait_for("the settings dialog", lambda: find_window("設定"))
        lists = wait_for("the lists", lambda: sim.requests("/api/v1/lists"))
        check(lists[0]["status"] == 200, "lists not fetched: %r" % lists)
        key(settings, "Escape")
        wait_for("the settings dialog to close", lambda: find_window("設定") is None)

        # Start: the first poll carries the new token; a boost, a content warning and a mention
        # reach the band, each with its author's icon.
        sim.control("POST", "statuses/clear")
        sim.control("POST", "statuses", {"timeline": "home", "statuses": [
            {"text": "boosted words", "user": "taro_s", "boosted_by": "hanako_y"},
            {"text": "hidden words", "spoiler_text": "spoilers", "user": "kenji_t"}]})
        sim.control("POST", "statuses", {"timeline": "mentions", "statuses": [
            {"text": "@corvane_demo hello", "user": "sakura_dev"}]})
        sim.control("POST", "log/clear")
        key(control, "alt+s")
        polls = wait_for("the first poll",
                         lambda: [r for r in sim.requests(HOME) if r["status"] == 200])
        authorization = dict((k.lower(), v) for k, v in polls[0]["headers"]).get("authorization")
        check(authorization == "Bearer " + token, "the poll did not carry the new token")
        by_name = {name: colour for colour, name in colours.items()}
        # kenji_t's avatar is served as WebP.
        wanted = {"taro_s", "kenji_t", "sakura_dev"}
        seen = set()

        def all_seen():
            user = band_icon({by_name[n]: n for n in wanted}, screen_height)
            if user:
                seen.add(user)
            return seen == wanted
        wait_for("the boost, the warning and the mention on the band", all_seen, timeout=90,
                 interval=0.3)

        # Stop, then Start again: a new poll at once, continuing from the newest status seen.
        key(control, "alt+t")
        sim.control("POST", "log/clear")
        key(control, "alt+s")
        again = wait_for("the poll after restarting",
                         lambda: [r for r in sim.requests(HOME) if r["status"] == 200])
        check("since_id" in again[0]["query"], "restart forgot the since_id")
        key(control, "alt+t")
        key(control, "Escape")
        check(program.wait(20) == 0, "bad exit status")

        # Started again with --start, the stored account polls without a button pressed.
        sim.control("POST", "log/clear")
        program = subprocess.Popen([exe, "--start"], env=env, cwd=workdir,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for("a poll without Start pressed",
                 lambda: [r for r in sim.requests(HOME) if r["status"] == 200])
        control = wait_for("the control window", lambda: find_window(caption))
        key(control, "alt+t")

        # Forgetting the account revokes its token on the server and deletes it here.
        forget_account(control)
        wait_for("the revocation", lambda: tokens(sim)[token]["revoked"], timeout=30)
        wait_for("an empty account name", lambda: account_name_pixels(control) == 0)
        check(not re.search(r"^OAuthToken=.+$", stored_account(config_dir), re.M),
              "the token is still stored")
        key(control, "Escape")
        check(program.wait(20) == 0, "bad exit status after forgetting")

        with open(log_path, errors="replace") as log:
            text = log.read()
        for secret in (token, "access_token", "client_secret", "code_verifier"):
            check(secret not in text, "the log holds a secret")
        failed = False
        print("end to end (mastodon): passed")
        return 0
    except Failure as failure:
        return report_failure(failure, workdir)
    finally:
        end_run(program, sim, workdir, failed)


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:3]))
