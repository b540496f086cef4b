#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Peak memory of one timeline fetch whose answer the simulator pads with white space, with empty
# statuses, or with statuses with an id: to 32 MiB (refused), and to just under the largest
# answer a timeline is read from. Usage: large_answer_rss.sh build-folder
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-release}
cmake --build "$build" --target TimelineMemory >/dev/null

log=$(mktemp)
"$root/tools/apisim/apisim" --port 0 --exit-after 600 >"$log" 2>&1 &
sim=$!
trap 'kill $sim 2>/dev/null; rm -f "$log"' EXIT
until grep -q '^listening on' "$log"; do sleep 0.1; done
base=$(sed -n 's/^listening on //p' "$log")
info=$(curl -s "$base/_sim/info")
field() { /usr/bin/python3 -c "import json,sys; print(json.load(sys.stdin)['$1'])" <<<"$info"; }
export CORVANE_API_BASE=$base CORVANE_CONSUMER_KEY=$(field consumer_key) \
    CORVANE_CONSUMER_SECRET=$(field consumer_secret)

for mb in 32 7.99; do
    for fill in "" "<status/>" "<status><id>7</id><text>x</text></status>"; do
        curl -s -X POST "$base/_sim/faults/clear" >/dev/null
        curl -s -X POST "$base/_sim/faults" -d "{\"path\": \"/1/statuses/home_timeline.xml\",
            \"type\": \"large\", \"mb\": $mb, \"fill\": \"$fill\"}" >/dev/null
        echo "== $mb MiB answer filled with '${fill:- }'"
        "$build/bench/TimelineMemory" "$(field access_token)" "$(field access_token_secret)"
    done
done
