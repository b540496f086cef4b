#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""One instance per user: a second start shows the running program's control window and exits 0.

Usage: one_instance.py CORVANE_EXECUTABLE
Run under tests/x11/run-under-x11 (Xvfb, openbox, xcompmgr).
"""

import shutil
import subprocess
import sys
import tempfile
import time

from desktop import (Failure, caption_of, check, find_window, key, private_environment, run,
                     wait_for, write_conf)


def visible_windows(caption):
    return run("xdotool", "search", "--onlyvisible", "--name", "^%s$" % caption).stdout.split()


def main(exe):
    workdir = tempfile.mkdtemp(prefix="corvane-one-")
    env = private_environment(workdir)
    # Nothing listens there; a configuration keeps the start free of questions.
    write_conf(env, "http://127.0.0.1:9", "key", "secret")
    caption = caption_of(exe)
    first = None
    try:
        first = subprocess.Popen([exe], env=env, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
        control = wait_for("the control window", lambda: find_window(caption))
        run("xdotool", "windowminimize", "--sync", control)
        wait_for("the control window to go", lambda: find_window(caption) is None)

        started = time.monotonic()
        second = subprocess.run([exe], env=env, capture_output=True, text=True, timeout=60)
        check(second.returncode == 0, "second start: exit status %d, %s"
              % (second.returncode, second.stderr.strip()))
        print("second start ended after %.1f s" % (time.monotonic() - started))
        wait_for("the first one's window shown again", lambda: find_window(caption) == control)
        check(visible_windows(caption) == [control], "more than one control window")
        check(first.poll() is None, "the first instance ended")

        # Once the first has ended, a start runs again.
        key(control, "Escape")
        check(first.wait(20) == 0, "bad exit status of the first")
        first = subprocess.Popen([exe], env=env, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
        again = wait_for("a control window after the first ended", lambda: find_window(caption))
        key(again, "Escape")
        check(first.wait(20) == 0, "bad exit status of the new start")
        print("one instance: passed")
        return 0
    except Failure as failure:
        print("one instance: FAILED:", failure)
        return 1
    finally:
        if first is not None and first.poll() is None:
            first.kill()
            first.wait()
        shutil.rmtree(workdir, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
