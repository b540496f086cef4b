#!/usr/bin/python3
"""The whole program under a real X server against the API simulator.

Usage: whole_program.py CORVANE_EXECUTABLE APISIM
Run under tests/x11/run-under-x11 (Xvfb, openbox, xcompmgr). Drives the real executable from
outside with xdotool: authorization by PIN, Start, the band's pixels, the settings dialog, Stop,
Escape; then looks at what the program left behind.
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
import urllib.request

CAPTION = "corvane Ver.1.01"
# The main colour of the program's own icon, which its messages show.
GREETING_ICON = (0x1F, 0x2A, 0x44)


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_for(what, probe, timeout=15.0, interval=0.1):
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > deadline:
            raise Failure("timed out waiting for " + what)
        time.sleep(interval)


def run(*args, **kwargs):
    return subprocess.run(args, capture_output=True, text=True, timeout=30, **kwargs)


def find_window(name):
    result = run("xdotool", "search", "--onlyvisible", "--name", "^%s$" % re.escape(name))
    ids = result.stdout.split()
    return ids[0] if ids else None


def activate(window):
    run("xdotool", "windowactivate", "--sync", window)
    time.sleep(0.2)


def key(window, *keys):
    activate(window)
    run("xdotool", "key", "--clearmodifiers", *keys)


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
    def __init__(self, apisim, workdir):
        self.log_path = os.path.join(workdir, "apisim.log")
        self.log = open(self.log_path, "w")
        self.process = subprocess.Popen(
            [apisim, "--port", "0", "--exit-after", "300", "--seed", "7"],
            stdout=self.log, stderr=subprocess.STDOUT)
        self.base = wait_for("the simulator", self._base)
        info = self.control("GET", "info")
        self.consumer_key = info["consumer_key"]
        self.consumer_secret = info["consumer_secret"]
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


def avatar_colours(sim, workdir):
    """The main colour of every demo user's profile image."""
    colours = {}
    for user in sim.info["users"]:
        url = "%s/profile_images/%s/%s_normal.png" % (sim.base, user["id"], user["screen_name"])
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
    # The field sits at 18,54 (157x14) of the window's 249x102 dialog units; only its inside
    # is looked at, away from the border.
    left, right = int(image.width * 22 / 249), int(image.width * 170 / 249)
    top, bottom = int(image.height * 57 / 102), int(image.height * 65 / 102)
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


def icons_folder_blocked(exe, env, workdir):
    """A file where the Icons folder belongs: one message, then the program runs all the same."""
    app_dir = os.path.dirname(exe)
    blocker = os.path.join(app_dir, "Icons")
    with open(blocker, "w") as out:
        out.write("not a folder\n")
    program = subprocess.Popen([exe], env=env, cwd=workdir, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    try:
        box = wait_for("the message box", lambda: find_window("corvane"))
        key(box, "Return")
        control = wait_for("the control window after the message", lambda: find_window(CAPTION))
        check(find_window("corvane") is None, "the message came more than once")
        key(control, "Escape")
        check(program.wait(20) == 0, "bad exit status")
    finally:
        if program.poll() is None:
            program.kill()
            program.wait()
    # A path that is not a folder is left alone at exit.
    check(os.path.isfile(blocker), "the file in the Icons folder's place was touched")
    os.remove(blocker)


def main(executable, apisim):
    workdir = tempfile.mkdtemp(prefix="corvane-e2e-")
    app_dir = os.path.join(workdir, "app")
    os.makedirs(app_dir)
    exe = os.path.join(app_dir, "corvane")
    shutil.copy2(executable, exe)
    # Stands in for the browser: records the URL the program asked it to open.
    bin_dir = os.path.join(workdir, "bin")
    os.makedirs(bin_dir)
    opened = os.path.join(workdir, "opened.txt")
    browser_environment = os.path.join(workdir, "browser-environment.txt")
    with open(os.path.join(bin_dir, "xdg-open"), "w") as opener:
        opener.write('#!/bin/sh\nenv > "%s"\nprintf "%%s\\n" "$1" >> "%s"\n'
                     % (browser_environment, opened))
    os.chmod(os.path.join(bin_dir, "xdg-open"), 0o755)

    sim = Simulator(apisim, workdir)
    program = None
    failed = True
    try:
        with open(os.path.join(app_dir, "corvane.conf"), "w") as conf:
            conf.write("api_base=%s\nconsumer_key=%s\nconsumer_secret=%s\n"
                       % (sim.base, sim.consumer_key, sim.consumer_secret))
        colours = avatar_colours(sim, workdir)
        env = dict(os.environ)
        env["PATH"] = bin_dir + os.pathsep + env["PATH"]
        for name in ("CORVANE_API_BASE", "CORVANE_CONSUMER_KEY", "CORVANE_CONSUMER_SECRET",
                     "BROWSER", "DEFAULT_BROWSER"):
            env.pop(name, None)
        env["XDG_RUNTIME_DIR"] = workdir
        # The sealing key goes to a private configuration folder, not the user's.
        env["XDG_CONFIG_HOME"] = os.path.join(workdir, "config")
        icons_folder_blocked(exe, env, workdir)
        # Given through the environment as well, where a browser started later could inherit it.
        env["CORVANE_CONSUMER_KEY"] = sim.consumer_key
        env["CORVANE_CONSUMER_SECRET"] = sim.consumer_secret
        program = subprocess.Popen([exe], env=env, cwd=workdir,
                                   stdout=open(os.path.join(workdir, "corvane.log"), "w"),
                                   stderr=subprocess.STDOUT)

        control = wait_for("the control window", lambda: find_window(CAPTION))
        screen_height = int(run("xdotool", "getdisplaygeometry").stdout.split()[1])
        # The greeting scrolls by before anything is started: the program's own icon (a dark
        # blue disc) shows on the band.
        wait_for("the greeting on the band",
                 lambda: band_icon({GREETING_ICON: "システム"}, screen_height), interval=0.3)
        check(os.path.isdir(os.path.join(app_dir, "Icons")), "no Icons folder at start")
        mode = os.stat(os.path.join(app_dir, "Icons")).st_mode & 0o777
        check(mode == 0o700, "the Icons folder is open to others: %o" % mode)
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
        with open(os.path.join(app_dir, "Setting.ini"), encoding="utf-8") as ini:
            check("ScreenName=corvane_demo" in ini.read(), "screen name not saved")

        # Start: the first poll arrives signed with the new token, its tweets reach the band.
        sim.control("POST", "log/clear")
        key(control, "alt+s")
        polls = wait_for("the first poll",
                         lambda: [r for r in sim.requests("/1/statuses/home_timeline.xml")
                                  if r["status"] == 200 and r["verified"]])
        token = polls[0]["query"]["oauth_token"]
        sender = wait_for("a sender's icon on the band",
                          lambda: band_icon(colours, screen_height), timeout=20, interval=0.3)
        print("band shows the icon of", sender)
        check(os.listdir(os.path.join(app_dir, "Icons")), "no icon stored while polling")

        # The settings dialog fetches the account's lists from the simulator.
        sim.control("POST", "log/clear")
        key(control, "alt+c")
        settings = wait_for("the settings dialog", lambda: find_window("設定"))
        lists = sim.requests("/1/corvane_demo/lists.xml")
        check(lists and lists[0]["status"] == 200 and lists[0]["verified"],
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
                         lambda: sim.requests("/1/statuses/home_timeline.xml"))
        check("since_id" in again[0]["query"], "restart forgot the since_id")
        key(control, "alt+t")

        # Escape ends the program, which removes its Icons folder.
        key(control, "Escape")
        code = program.wait(20)
        check(code == 0, "exit status %d" % code)
        check(not os.path.exists(os.path.join(app_dir, "Icons")), "Icons folder left behind")
        with open(os.path.join(app_dir, "Setting.ini"), encoding="utf-8") as ini:
            text = ini.read()
        stored = re.search(r"^OAuthToken=(.+)$", text, re.M)
        check(stored is not None, "no token stored")
        check(token not in text, "the token is stored in plain text")
        check(stored.group(1) != token, "the token is stored in plain text")
        failed = False
        print("end to end: passed")
        return 0
    except Failure as failure:
        print("end to end: FAILED:", failure)
        Image().save(os.path.join(workdir, "failure.png"))
        return 1
    finally:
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


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
