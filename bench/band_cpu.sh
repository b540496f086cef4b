#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# CPU use of the real band, whole process, under Xvfb with a window manager and a compositor:
# 30 s idle, then 30 s with a display queue that never runs dry at the band's own speed and at
# twice it, on a 1920-wide screen; then busy again without a compositor, the band shaped to its
# lines' pixels. Pinned to
# one core with everything it talks to: unpinned, cross-core wake-ups swing the figure 2-8x.
# Usage: band_cpu.sh release-build-folder
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-release}
cmake --build "$build" --target BandCpuLoad >/dev/null

export X11_SCREEN=1920x1080x24
taskset -c 1 "$root/tests/x11/run-under-x11" "$build/bench/BandCpuLoad" idle 30 band_idle_cpu_pct 2>/dev/null
taskset -c 1 "$root/tests/x11/run-under-x11" "$build/bench/BandCpuLoad" busy 30 band_busy_cpu_pct 2>/dev/null
taskset -c 1 "$root/tests/x11/run-under-x11" "$build/bench/BandCpuLoad" busy 30 band_busy_2x_cpu_pct 200 2>/dev/null
X11_NO_COMPOSITOR=1 taskset -c 1 "$root/tests/x11/run-under-x11" "$build/bench/BandCpuLoad" busy 30 band_busy_shape_cpu_pct 2>/dev/null
