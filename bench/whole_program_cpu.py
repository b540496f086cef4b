#!/usr/bin/python3
# SPDX-License-Identifier: MIT
"""CPU use of the whole program while it polls the simulator and the band scrolls.

Usage (under tests/x11/run-under-x11): whole_program_cpu.py CORVANE APISIM SECONDS
Prints `whole_program_polling_cpu_pct: VALUE % (runs: A B C)`: the corvane process's user + system
time over SECONDS of wall time, after Start, with the simulator posting a new status every second;
the median of three runs, then the three.
"""

import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time


def find_window(name):
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", name],
                         capture_output=True, text=True).stdout.split()
    return out[0] if out else None


def wait_for(probe, timeout=20.0):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = probe()
        if value:
            return value
        time.sleep(0.1)
    raise SystemExit("whole_program_cpu: timed out")


def cpu_seconds(pid):
    with open("/proc/%d/stat" % pid) as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def measure(executable, apisim, seconds):
    workdir = tempfile.mkdtemp(prefix="corvane-cpu-")
    exe = os.path.join(workdir, "corvane")
    shutil.copy2(executable, exe)
    log = open(os.path.join(workdir, "apisim.log"), "w")
    sim = subprocess.Popen([apisim, "--port", "0", "--demo", "--demo-interval", "1",
                            "--exit-after", str(seconds + 120)], stdout=log,
                           stderr=subprocess.STDOUT)
    program = None
    try:
        text = wait_for(lambda: open(log.name).read() if "account:" in open(log.name).read()
                        else None)
        base = re.search(r"listening on (\S+)", text).group(1)
        key = re.search(r"consumer key: (\S+)", text).group(1)
        secret = re.search(r"consumer secret: (\S+)", text).group(1)
        token, token_secret = re.search(r"access token (\S+), secret (\S+)", text).groups()
        with open(os.path.join(workdir, "corvane.conf"), "w") as conf:
            conf.write("api_base=%s\nconsumer_key=%s\nconsumer_secret=%s\n"
                       % (base, key, secret))
        # A plain token pair is taken as it stands (and sealed at the next save).
        with open(os.path.join(workdir, "Setting.ini"), "w") as ini:
            ini.write("[Account]\nOAuthToken=%s\nOAuthTokenSecret=%s\nScreenName=corvane_demo\n"
                      "[TL]\nHome=1\nMention=1\nListIds=40100001,40100002,40100003\n"
                      % (token, token_secret))
        # Beside the executable named corvane, the runtime folder may not be named so too.
        runtime = os.path.join(workdir, "runtime")
        os.mkdir(runtime, 0o700)
        env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(workdir, "config"),
                   XDG_RUNTIME_DIR=runtime)
        program = subprocess.Popen([exe], env=env, cwd=workdir, stdout=subprocess.DEVNULL,
                                   stderr=subprocess.DEVNULL)
        control = wait_for(lambda: find_window("^corvane Ver"))
        subprocess.run(["xdotool", "windowactivate", "--sync", control])
        subprocess.run(["xdotool", "key", "--clearmodifiers", "alt+s"])
        time.sleep(5)
        start_cpu, start = cpu_seconds(program.pid), time.monotonic()
        time.sleep(seconds)
        used, wall = cpu_seconds(program.pid) - start_cpu, time.monotonic() - start
        return 100.0 * used / wall
    finally:
        if program is not None:
            program.terminate()
            program.wait(20)
        sim.terminate()
        sim.wait(10)
        log.close()
        shutil.rmtree(workdir, ignore_errors=True)


def main(executable, apisim, seconds):
    runs = [measure(executable, apisim, seconds) for _ in range(3)]
    print("whole_program_polling_cpu_pct: %.2f %% (runs: %s)"
          % (statistics.median(runs), " ".join("%.2f" % run for run in runs)))


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2], int(sys.argv[3]))
