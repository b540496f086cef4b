#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""A signal ends the program cleanly whatever it shows: here the modal message a Wayland session
without XWayland gets at start, which once held the program until someone clicked it away.

Usage: termination.py CORVANE_EXECUTABLE
Starts a headless weston of its own; needs no X server.
"""

import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading

from desktop import Failure, check, private_environment, wait_for, write_conf


def start_weston(env):
    weston = subprocess.Popen(
        ["weston", "--backend=headless-backend.so", "--socket=corvane-test", "--idle-time=0"],
        env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    socket = os.path.join(env["XDG_RUNTIME_DIR"], "corvane-test")
    wait_for("weston's socket", lambda: os.path.exists(socket))
    return weston


class Titles:
    """Window titles the program gives its surfaces, read from the client's protocol log."""

    def __init__(self, stream):
        self.seen = []
        self.thread = threading.Thread(target=self.read, args=(stream,), daemon=True)
        self.thread.start()

    def read(self, stream):
        for line in stream:
            if "xdg_toplevel" in line and "set_title" in line:
                self.seen.append(line.strip())


def left_behind(runtime):
    folder = os.path.join(runtime, "corvane")
    if not os.path.isdir(folder):
        return []
    return [name for name in os.listdir(folder)
            if name.startswith("icons-") or name == "instance.socket"]


def run_case(exe, workdir, signal_number):
    env = private_environment(workdir)
    write_conf(env, "http://127.0.0.1:9", "key", "secret")
    for name in ("DISPLAY", "QT_QPA_PLATFORM"):
        env.pop(name, None)
    env["XDG_SESSION_TYPE"] = "wayland"
    env["WAYLAND_DISPLAY"] = "corvane-test"
    weston = start_weston(env)
    program = None
    try:
        program = subprocess.Popen([exe], env=dict(env, WAYLAND_DEBUG="client"),
                                   stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                                   errors="replace")
        titles = Titles(program.stderr)
        wait_for("the message box", lambda: titles.seen, timeout=30)
        check(program.poll() is None, "the program ended before the signal")
        program.send_signal(signal_number)
        try:
            status = program.wait(20)
        except subprocess.TimeoutExpired:
            raise Failure("still running 20 s after the signal, with its message box up")
        check(status == 0, "exit status %d" % status)
        check(left_behind(env["XDG_RUNTIME_DIR"]) == [],
              "left behind: %s" % left_behind(env["XDG_RUNTIME_DIR"]))
    finally:
        if program is not None and program.poll() is None:
            program.kill()
            program.wait()
        weston.terminate()
        weston.wait(10)


def main(exe):
    failed = 0
    for name, number in (("SIGTERM", signal.SIGTERM), ("SIGINT", signal.SIGINT)):
        workdir = tempfile.mkdtemp(prefix="corvane-signal-")
        try:
            run_case(exe, workdir, number)
            print("%s with the start-up message up: passed" % name)
        except Failure as failure:
            print("%s with the start-up message up: FAILED: %s" % (name, failure))
            failed += 1
        finally:
            shutil.rmtree(workdir, ignore_errors=True)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
