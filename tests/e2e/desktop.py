# SPDX-License-Identifier: MIT
"""Drives real programs on an X server from outside: waiting, windows by their caption, keys."""

import os
import re
import subprocess
import time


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


def caption_of(executable):
    """The control window's caption: the executable's name and the version it prints."""
    version = run(executable, "--version").stdout.split()[-1]
    return "%s Ver.%s" % (os.path.splitext(os.path.basename(executable))[0], version)


def private_environment(workdir):
    """The environment of a program whose user folders all lie in workdir."""
    env = dict(os.environ)
    for name in ("CORVANE_CONF", "CORVANE_API_BASE", "CORVANE_API_VERSION", "CORVANE_CONSUMER_KEY",
                 "CORVANE_CONSUMER_SECRET", "XDG_CONFIG_DIRS", "XDG_CACHE_HOME"):
        env.pop(name, None)
    env["HOME"] = os.path.join(workdir, "home")
    env["XDG_CONFIG_HOME"] = os.path.join(workdir, "config")
    env["XDG_RUNTIME_DIR"] = os.path.join(workdir, "runtime")
    for name in ("HOME", "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"):
        os.makedirs(env[name], mode=0o700, exist_ok=True)
    # The texts as a Japanese user sees them; the user's keyring stays out of reach.
    env["LANGUAGE"] = "ja"
    env["DBUS_SESSION_BUS_ADDRESS"] = "unix:path=/nonexistent/corvane-test-bus"
    return env


def write_conf(env, api_base, consumer_key, consumer_secret):
    """The user's corvane.conf in the environment's configuration folder."""
    folder = os.path.join(env["XDG_CONFIG_HOME"], "corvane")
    os.makedirs(folder, mode=0o700, exist_ok=True)
    with open(os.path.join(folder, "corvane.conf"), "w") as conf:
        conf.write("api_base=%s\nconsumer_key=%s\nconsumer_secret=%s\n"
                   % (api_base, consumer_key, consumer_secret))
