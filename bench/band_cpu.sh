#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# CPU use of the real band under Xvfb with a window manager and a compositor, on a 1920-wide
# screen: idle, then with a display queue that never runs dry at the band's own speed and at twice
# it; then without a compositor, the band shaped to its lines' pixels. Each run also gives the
# whole X session's use (band, X server, window manager, compositor); what the desktop pays for a
# busy band is a busy session minus an idle one. Everything is pinned to one core: unpinned,
# cross-core wake-ups swing the figures 2-8x. Each figure is the median of three runs, printed
# with the three.
# Usage: band_cpu.sh release-build-folder
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-release}
cmake --build "$build" --target BandCpuLoad >/dev/null

export X11_SCREEN=1920x1080x24
declare -A runs

# measure figure idle|busy [speed-percent]: one run, its two figures added to runs.
measure() {
    local name value _
    while read -r name value _; do
        runs[${name%:}]+=" $value"
    done < <(taskset -c 1 "$root/tests/x11/run-under-x11" "$build/bench/BandCpuLoad" "$2" 30 "$1" \
        ${3:+"$3"} 2>/dev/null)
}

# report figure values...: the median of the values, then the values.
report() {
    local name=$1
    shift
    local median
    median=$(printf '%s\n' "$@" | sort -g | sed -n "$(( ($# + 1) / 2 ))p")
    echo "$name: $median % (runs: $*)"
}

# report_difference figure minuend subtrahend: run by run.
report_difference() {
    local -a busy=(${runs[$2]}) idle=(${runs[$3]}) differences=()
    for i in "${!busy[@]}"; do
        differences+=("$(awk -v b="${busy[i]}" -v a="${idle[i]}" 'BEGIN { printf "%.3f", b - a }')")
    done
    report "$1" "${differences[@]}"
}

for _ in 1 2 3; do
    measure band_idle_cpu_pct idle
    measure band_busy_cpu_pct busy
    measure band_busy_2x_cpu_pct busy 200
    X11_NO_COMPOSITOR=1 measure band_idle_shape_cpu_pct idle
    X11_NO_COMPOSITOR=1 measure band_busy_shape_cpu_pct busy
done

for figure in band_idle_cpu_pct band_busy_cpu_pct band_busy_2x_cpu_pct band_busy_shape_cpu_pct; do
    report "$figure" ${runs[$figure]}
done
report_difference band_system_cpu_pct band_busy_cpu_pct_session band_idle_cpu_pct_session
report_difference band_system_shape_cpu_pct band_busy_shape_cpu_pct_session \
    band_idle_shape_cpu_pct_session
