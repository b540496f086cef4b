#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# CPU use of the whole program under Xvfb with a window manager and a compositor, on a 1920-wide
# screen: polling the simulator (home, mentions, three lists) with a new status every second.
# Usage: whole_program_cpu.sh release-build-folder
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-release}
cmake --build "$build" --target corvane >/dev/null

export X11_SCREEN=1920x1080x24
"$root/tests/x11/run-under-x11" /usr/bin/python3 "$root/bench/whole_program_cpu.py" \
    "$build/src/corvane" "$root/tools/apisim/apisim" 30 2>/dev/null
