#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""The whole program under a real X server against the API simulator.

Usage: whole_program.py CORVANE_EXECUTABLE APISIM [FLAVOUR]
Run under tests/x11/run-under-x11 (Xvfb, openbox, xcompmgr). Drives the real executable from
outside with xdotool: authorization by PIN, Start, the band's pixels, the settings dialog, Stop,
Escape; then looks at what the program left behind, in its own folders and beside the executable,
and at what --verbose logged. Last, the X server of a polling program is killed. FLAVOUR is the
simulator's: "twitter" (the default; the user's corvane.conf is written beforehand) or "gnusocial"
(nothing is configured, so the program offers its server settings on the first start and they are
filled in there).
"""

import collections
import json
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import urllib.parse
import urllib.request

from desktop import (Failure, activate, caption_of, check, find_window, key, private_environment,
                     run, wait_for, write_conf)

# The main colour of the program's own icon, which its messages show.
GREETING_ICON = (0x1F, 0x2A, 0x44)


class Image:
    """A screenshot as RGB rows, read from ImageMagick's PPM output."""

    def __init__(self, window="root", path=None):
        source = ["convert", path] if path else ["import", "-window", window]
        command = source + ["-depth", "8", "ppm:-"]
        data = subprocess.run(command, capture_output=True, timeout=30, check=True).stdout
        match = re.match(rb"P6\s+(\d+)\s+(\d+)\s+(\d+)\s", data)
        check(match is not None and match.group(3) == b"255", "unreadable screenshot")
        self.width, self.height = int(match.group(1)), int(match.group(2))
        self.pixels = data[match.end():]

    def pixel(self, x, y):
        offset = (y * self.width + x) * 3
        return tuple(self.pixels[offset:offset + 3])

    def save(self, path):
        run("import", "-window", "root", path)


class Simulator:
    def __init__(self, apisim, workdir, flavour):
        self.log_path = os.path.join(workdir, "apisim.log")
        self.log = open(self.log_path, "w")
        self.process = subprocess.Popen(
            [apisim, "--port", "0", "--exit-after", "300", "--seed", "7", "--flavour", flavour],
            stdout=self.log, stderr=subprocess.STDOUT)
        self.base = wait_for("the simulator", self._base)
        info = self.control("GET", "info")
        self.consumer_key = info["consumer_key"]
        self.consumer_secret = info["consumer_secret"]
        self.api_base = info["api_base"]
        self.version_segment = info["version_segment"]
        # Where the timelines and lists lie on the server: "/1" or "/api".
        rest = urllib.parse.urlsplit(self.api_base).path
        self.rest_path = rest + "/" + self.version_segment if self.version_segment else rest
        self.info = info

    def _base(self):
        with open(self.log_path) as log:
            match = re.search(r"^listening on (http://127\.0\.0\.1:\d+)$", log.read(), re.M)
        return match.group(1) if match else None

    def control(self, method, path, body=None):
        data = json.dumps(body).encode() if body is not None else None
        request = urllib.request.Request(self.base + "/_sim/" + path, data=data, method=method,
                                         headers={"Content-Type": "application/json"})
        with urllib.request.urlopen(request, timeout=10) as answer:
            return json.loads(answer.read())

    def requests(self, path):
        return [r for r in self.control("GET", "log")["requests"] if r["path"] == path]

    def stop(self):
        self.process.terminate()
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
        self.log.close()


def avatar_colours(sim, workdir, url_of=None):
    """The main colour of every demo user's profile image (the same pixels whether PNG or WebP);
    url_of gives a user's image address where the flavour keeps it elsewhere."""
    colours = {}
    for user in sim.info["users"]:
        url = (url_of(user) if url_of else
               "%s/profile_images/%s/%s_normal.png" % (sim.base, user["id"], user["screen_name"]))
        path = os.path.join(workdir, "avatar-%s.png" % user["id"])
        with urllib.request.urlopen(url, timeout=10) as answer, open(path, "wb") as out:
            out.write(answer.read())
        image = Image(path=path)
        counts = collections.Counter(
            image.pixel(x, y) for y in range(image.height) for x in range(image.width))
        colours[counts.most_common(1)[0][0]] = user["screen_name"]
    return colours


def account_name_pixels(window):
    """Pixels that are not the edit field's white inside the account name field (control 1006)."""
    image = Image(window)
    if os.environ.get("E2E_DEBUG"):
        run("import", "-window", window, "/tmp/apprun/e2e-ctl.png")
    # The field sits at 18,54 (157x14) of the window's 249x138 dialog units; only its inside
    # is looked at, away from the border.
    left, right = int(image.width * 22 / 249), int(image.width * 170 / 249)
    top, bottom = int(image.height * 57 / 138), int(image.height * 65 / 138)
    count = sum(1 for y in range(top, bottom) for x in range(left, right)
                if min(image.pixel(x, y)) < 200)
    if os.environ.get("E2E_DEBUG"):
        print("account name pixels", image.width, image.height, count)
    return count


def band_icon(colours, screen_height):
    """The user whose icon shows on the band (mid-screen by default), or None."""
    image = Image()
    middle = screen_height // 2
    counts = collections.Counter()
    for y in range(max(0, middle - 60), min(image.height, middle + 60)):
        for x in range(image.width):
            colour = image.pixel(x, y)
            if colour in colours:
                counts[colour] += 1
    if not counts:
        return None
    colour, count = counts.most_common(1)[0]
    return colours[colour] if count >= 200 else None


def runtime_folder_blocked(exe, caption, workdir):
    """A file where the program's runtime folder belongs: the program runs all the same, alone,
    without a word about it, and leaves the file alone."""
    env = private_environment(os.path.join(workdir, "blocked"))
    write_conf(env, "http://127.0.0.1:9", "key", "secret")
    blocker = os.path.join(env["XDG_RUNTIME_DIR"], "corvane")
    with open(blocker, "w") as out:
        out.write("not a folder\n")
    program = subprocess.Popen([exe], env=env, cwd=workdir, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    try:
        control = wait_for("the control window", lambda: find_window(caption))
        check(find_window("corvane") is None, "a message about the runtime folder")
        key(control, "Escape")
        check(program.wait(20) == 0, "bad exit status")
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()
    check(os.path.isfile(blocker), "the file in the runtime folder's place was touched")


def files_in(folder):
    """Every file under folder but the single-instance lock and socket: icons stay in memory."""
    found = []
    for root, _, names in os.walk(folder):
        found += [os.path.join(root, name) for name in names
                  if name not in ("instance.lock", "instance.socket")]
    return found


def folder_mode(path):
    return os.stat(path).st_mode & 0o777


def fill_server_dialog(sim, config_home):
    """The server settings, offered because nothing is configured: typed in as a user would."""
    dialog = wait_for("the server settings offered on the first start",
                      lambda: find_window("サーバの設定"))
    activate(dialog)
    # The server's address has the focus; left empty, the API's URL and the fields that follow
    # in tab order name the server by hand.
    run("xdotool", "key", "ctrl+a", "BackSpace", "Tab", "ctrl+a", "BackSpace")
    run("xdotool", "type", "--delay", "20", sim.api_base)
    run("xdotool", "key", "Tab", "ctrl+a", "BackSpace")
    run("xdotool", "type", "--delay", "20", sim.version_segment)
    run("xdotool", "key", "Tab", "ctrl+a", "BackSpace")
    run("xdotool", "type", "--delay", "20", sim.consumer_key)
    run("xdotool", "key", "Tab", "ctrl+a", "BackSpace")
    run("xdotool", "type", "--delay", "20", sim.consumer_secret)
    run("xdotool", "key", "Return")
    wait_for("the server settings to close", lambda: find_window("サーバの設定") is None)
    path = os.path.join(config_home, "corvane", "corvane.conf")
    check(os.path.exists(path), "the server settings were not saved")
    check(os.stat(path).st_mode & 0o777 == 0o600, "the configuration file is not private")
    with open(path) as conf:
        text = conf.read()
    check("api_base=%s\n" % sim.api_base in text, "API base not saved: " + text)
    check(sim.consumer_secret not in text, "the consumer secret is stored in plain text")


def start_x_server():
    """An X server of its own, which a case may kill; returns the process and its display."""
    read, write = os.pipe()
    server = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x768x24",
                               "-nolisten", "tcp"], pass_fds=(write,),
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    with os.fdopen(read) as pipe:
        number = pipe.readline().strip()
    if not number:
        server.kill()
        server.wait()
        raise Failure("the private X server did not start")
    return server, ":" + number


def display_server_dies(exe, caption, env, workdir, sim):
    """The X server goes away under a polling program: the program leaves no crash report behind,
    and the next start is a clean one."""
    harness_display = os.environ["DISPLAY"]
    server, display = start_x_server()
    helpers = []
    program = None
    log_path = os.path.join(workdir, "display-lost.log")
    try:
        os.environ["DISPLAY"] = display
        helpers.append(subprocess.Popen(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL))
        wait_for("the window manager", lambda: "window id" in run(
            "xprop", "-root", "_NET_SUPPORTING_WM_CHECK").stdout, timeout=30)
        with open(log_path, "w") as log:
            program = subprocess.Popen([exe], env=dict(env, DISPLAY=display), cwd=workdir,
                                       stdout=log, stderr=subprocess.STDOUT)
        control = wait_for("the control window", lambda: find_window(caption))
        sim.control("POST", "log/clear")
        key(control, "alt+s")
        wait_for("a poll", lambda: sim.requests(sim.rest_path + "/statuses/home_timeline.xml"))
        wait_for("an icon fetched",
                 lambda: [r for r in sim.control("GET", "log?path=/profile_images/*")["requests"]
                          if r["status"] == 200])

        server.kill()
        server.wait()
        code = program.wait(20)
        with open(log_path, errors="replace") as log:
            output = log.read()
        check(code >= 0, "the program died of signal %d when the display went" % -code)
        for mark in ("Sanitizer", "runtime error:", "terminate called"):
            check(mark not in output, "crash report when the display went:\n" + output[-3000:])
        # The program ends as soon as Qt says the display is gone, before exit() tears down
        # Qt's static objects under the workers (which Qt then reports as a locked mutex).
        check("destroying locked mutex" not in output,
              "the workers outlived the start of exit() when the display went:\n" + output[-3000:])
    finally:
        os.environ["DISPLAY"] = harness_display
        if program is not None and program.poll() is None:
            program.kill()
            program.wait()
        for process in [server] + helpers:
            if process.poll() is None:
                process.kill()
            process.wait()

    program = subprocess.Popen([exe], env=env, cwd=workdir, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    try:
        control = wait_for("the control window after the display went",
                           lambda: find_window(caption))
        key(control, "Escape")
        check(program.wait(20) == 0, "bad exit status after the display went")
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()


def end_run(program, sim, workdir, failed):
    """Ends the program and the simulator of a run; a failed run's folder stays, and the end of
    its logs is shown."""
    if program is not None and program.poll() is None:
        program.send_signal(signal.SIGTERM)
        try:
            program.wait(10)
        except subprocess.TimeoutExpired:
            program.kill()
    sim.stop()
    if failed:
        print("kept for inspection:", workdir)
        for name in ("corvane.log", "apisim.log"):
            path = os.path.join(workdir, name)
            if os.path.exists(path):
                print("--", name)
                print(open(path, errors="replace").read()[-3000:])
    else:
        shutil.rmtree(workdir, ignore_errors=True)


def main(executable, apisim, flavour="twitter"):
    workdir = tempfile.mkdtemp(prefix="corvane-e2e-")
    # Installed somewhere: the executable's folder holds nothing of the program's, and a folder
    # of the user's named Icons beside it is none of the program's business.
    app_dir = os.path.join(workdir, "app")
    os.makedirs(os.path.join(app_dir, "Icons"))
    exe = os.path.join(app_dir, "corvane")
    shutil.copy2(executable, exe)
    users_icon = os.path.join(app_dir, "Icons", "mine.png")
    with open(users_icon, "w") as out:
        out.write("the user's\n")
    caption = caption_of(exe)
    # Stands in for the browser: records the URL the program asked it to open.
    bin_dir = os.path.join(workdir, "bin")
    os.makedirs(bin_dir)
    opened = os.path.join(workdir, "opened.txt")
    browser_environment = os.path.join(workdir, "browser-environment.txt")
    with open(os.path.join(bin_dir, "xdg-open"), "w") as opener:
        opener.write('#!/bin/sh\nenv > "%s"\nprintf "%%s\\n" "$1" >> "%s"\n'
                     % (browser_environment, opened))
    os.chmod(os.path.join(bin_dir, "xdg-open"), 0o755)

    sim = Simulator(apisim, workdir, flavour)
    program = None
    failed = True
    log_path = os.path.join(workdir, "corvane.log")
    try:
        colours = avatar_colours(sim, workdir)
        env = private_environment(workdir)
        env["PATH"] = bin_dir + os.pathsep + env["PATH"]
        for name in ("BROWSER", "DEFAULT_BROWSER"):
            env.pop(name, None)
        if flavour == "twitter":
            write_conf(env, sim.api_base, sim.consumer_key, sim.consumer_secret)
        config_dir = os.path.join(env["XDG_CONFIG_HOME"], "corvane")
        runtime_dir = os.path.join(env["XDG_RUNTIME_DIR"], "corvane")
        if flavour == "twitter":
            runtime_folder_blocked(exe, caption, workdir)
            # Given through the environment as well, where a browser started later could inherit
            # it. (The GNU social run types them into the server settings instead.)
            env["CORVANE_CONSUMER_KEY"] = sim.consumer_key
            env["CORVANE_CONSUMER_SECRET"] = sim.consumer_secret
        program = subprocess.Popen([exe, "--verbose"], env=env, cwd=workdir,
                                   stdout=open(log_path, "w"), stderr=subprocess.STDOUT)

        control = wait_for("the control window", lambda: find_window(caption))
        screen_height = int(run("xdotool", "getdisplaygeometry").stdout.split()[1])
        # The greeting scrolls by before anything is started: the program's own icon (a dark
        # blue disc) shows on the band.
        wait_for("the greeting on the band",
                 lambda: band_icon({GREETING_ICON: "システム"}, screen_height), interval=0.3)
        if flavour == "gnusocial":
            fill_server_dialog(sim, env["XDG_CONFIG_HOME"])
        # Empty once it has been drawn.
        wait_for("an empty account name", lambda: account_name_pixels(control) == 0)

        # Authorization: the browser stand-in gets the page, the simulator tells the PIN.
        key(control, "alt+a")
        url = wait_for("the browser launch", lambda: os.path.exists(opened) and open(opened).read())
        match = re.search(r"/oauth/authorize\?oauth_token=([^&\s]+)", url)
        check(match is not None, "unexpected authorization URL: " + url)
        with open(browser_environment) as inherited:
            check("CORVANE_" not in inherited.read(), "the browser inherited the configuration")
        pin = sim.control("GET", "pin?oauth_token=" + match.group(1))["pin"]
        pin_dialog = wait_for("the PIN dialog", lambda: find_window("アカウントの認証"))
        activate(pin_dialog)
        run("xdotool", "type", "--delay", "40", pin)
        run("xdotool", "key", "Return")
        wait_for("the PIN dialog to close", lambda: find_window("アカウントの認証") is None)
        wait_for("the account name", lambda: account_name_pixels(control) > 20)
        settings_path = os.path.join(config_dir, "Setting.ini")
        with open(settings_path, encoding="utf-8") as ini:
            check("ScreenName=corvane_demo" in ini.read(), "screen name not saved")

        # Start: the first poll arrives signed with the new token, its tweets reach the band.
        sim.control("POST", "log/clear")
        key(control, "alt+s")
        polls = wait_for("the first poll",
                         lambda: [r for r in sim.requests(sim.rest_path + "/statuses/home_timeline.xml")
                                  if r["status"] == 200 and r["verified"]])
        token = polls[0]["query"]["oauth_token"]
        sender = wait_for("a sender's icon on the band",
                          lambda: band_icon(colours, screen_height), timeout=20, interval=0.3)
        print("band shows the icon of", sender)
        check(not files_in(runtime_dir), "icon files written: %r" % files_in(runtime_dir))

        # The settings dialog fetches the account's lists from the simulator.
        sim.control("POST", "log/clear")
        key(control, "alt+c")
        settings = wait_for("the settings dialog", lambda: find_window("設定"))
        lists = sim.requests(sim.rest_path + "/corvane_demo/lists.xml")
        # GNU social's own lists answer is broken (404): the dialog then offers the fixed lines.
        check(lists and lists[0]["status"] == (200 if flavour == "twitter" else 404)
              and lists[0]["verified"],
              "lists not fetched: %r" % lists)
        Image().save(os.path.join(workdir, "settings.png"))
        key(settings, "Escape")
        wait_for("the settings dialog to close", lambda: find_window("設定") is None)

        # Stop, then Start again: a new poll at once, continuing from the newest status seen.
        key(control, "alt+t")
        time.sleep(0.5)
        sim.control("POST", "log/clear")
        key(control, "alt+s")
        again = wait_for("the poll after restarting",
                         lambda: sim.requests(sim.rest_path + "/statuses/home_timeline.xml"))
        check("since_id" in again[0]["query"], "restart forgot the since_id")
        key(control, "alt+t")

        key(control, "Escape")
        code = program.wait(20)
        check(code == 0, "exit status %d" % code)
        check(sorted(os.listdir(app_dir)) == ["Icons", "corvane"],
              "written beside the executable: %r" % os.listdir(app_dir))
        check(os.listdir(os.path.join(app_dir, "Icons")) == ["mine.png"],
              "the user's Icons folder was touched")
        check(folder_mode(config_dir) == 0o700, "config folder mode %o" % folder_mode(config_dir))
        with open(settings_path, encoding="utf-8") as ini:
            text = ini.read()
        stored = re.search(r"^OAuthToken=(.+)$", text, re.M)
        check(stored is not None, "no token stored")
        check(token not in text, "the token is stored in plain text")
        check(stored.group(1) != token, "the token is stored in plain text")

        # Started again with --start, the stored account polls without a button pressed.
        sim.control("POST", "log/clear")
        program = subprocess.Popen([exe, "--start"], env=env, cwd=workdir,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_for("a poll without Start pressed",
                 lambda: [r for r in sim.requests(sim.rest_path + "/statuses/home_timeline.xml")
                          if r["status"] == 200 and r["verified"]])
        key(wait_for("the control window", lambda: find_window(caption)), "Escape")
        check(program.wait(20) == 0, "bad exit status after --start")

        # --verbose: each request's path and status, never a secret.
        with open(log_path, errors="replace") as log:
            text = log.read()
        check("corvane.poll: poll: home" in text, "no poll in the log")
        request = r"^corvane\.net: \S+%s/statuses/home_timeline\.xml status 200 " % re.escape(
            sim.rest_path)
        check(re.search(request, text, re.M), "no request in the log")
        for secret in (token, sim.consumer_key, sim.consumer_secret, "oauth_token=", "?"):
            check(secret not in text, "the log holds a secret")

        display_server_dies(exe, caption, env, workdir, sim)
        failed = False
        print("end to end (%s): passed" % flavour)
        return 0
    except Failure as failure:
        print("end to end: FAILED:", failure)
        Image().save(os.path.join(workdir, "failure.png"))
        return 1
    finally:
        end_run(program, sim, workdir, failed)


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:4]))
