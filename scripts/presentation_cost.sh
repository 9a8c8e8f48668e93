#!/bin/bash
# SPDX-License-Identifier: MIT
# Processor time that presenting the screen costs, per renderer: the game's
# process and its X server (Xvfb, Mesa's llvmpipe when there is no GPU) on
# the main menu and on level_3_swarm, at x3 and x1 window scaling.
#
#   scripts/presentation_cost.sh [VOLLEY [ROUNDS]]
#
# VOLLEY defaults to build/volley (make build). Run from the repository root.
# Each figure is the CPU time between two of the game's frame-rate lines,
# divided by the frames between them and multiplied by 60: the cost of one
# second of play at full speed, even when a busy machine holds the game
# below 60 frames per second. Rounds go through all renderers in turn, so
# that a change of load spreads over all of them.
# It ends by writing the medians into docs/performance.md (scripts/perf_docs.py).
set -u -o pipefail

if [ -z "${PRESENTATION_REPORT:-}" ]; then
    PRESENTATION_REPORT=$(mktemp)
    trap 'rm -f "$PRESENTATION_REPORT"' EXIT
    PRESENTATION_REPORT=$PRESENTATION_REPORT bash "$0" "$@" | tee "$PRESENTATION_REPORT" || exit
    python3 "$(dirname "$0")/perf_docs.py" presentation "$PRESENTATION_REPORT"
    exit
fi
VOLLEY=$(realpath "${1:-build/volley}")
ROUNDS=${2:-3}
[ -x "$VOLLEY" ] || { echo "no executable at $VOLLEY (make build)"; exit 2; }
[ -f data/level_3_swarm ] || { echo "run from the repository root"; exit 2; }
TMP=$(mktemp -d)
XPID=
GPID=
trap '[ -n "$GPID" ] && kill "$GPID" 2>/dev/null; [ -n "$XPID" ] && kill "$XPID" 2>/dev/null; rm -rf "$TMP"' EXIT

ticks() { awk '{ print $14 + $15 }' "/proc/$1/stat"; }

# The count of the first frame-rate line that reports at least N frames.
wait_frames() {
    local c
    while :; do
        c=$(grep -E 'fps$' "$TMP/out" | tail -1 | awk '{ print $1 }')
        [ -n "$c" ] && [ "$c" -ge "$1" ] && { echo "$c"; return 0; }
        kill -0 "$GPID" 2>/dev/null || return 1
        sleep 0.01
    done
}

# measure NAME FROM TO ENV... -- ARGS...
measure() {
    local name=$1 from=$2 to=$3
    shift 3
    local env=()
    while [ "$1" != "--" ]; do env+=("$1"); shift; done
    shift
    # A display of its own, on a number the X server picks.
    exec {fd}<> <(:)
    Xvfb -displayfd "$fd" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
    XPID=$!
    local n
    read -r -t 20 -u "$fd" n || { echo "$name: no X server"; return 1; }
    exec {fd}<&-
    env DISPLAY=":$n" VOLLEY_DATA_HOME="$TMP/home" "${env[@]}" "$VOLLEY" "$@" >"$TMP/out" 2>/dev/null &
    GPID=$!
    local f0 f1 g0 g1 x0 x1
    if f0=$(wait_frames "$from"); then
        g0=$(ticks "$GPID"); x0=$(ticks "$XPID")
        if f1=$(wait_frames "$to"); then
            g1=$(ticks "$GPID"); x1=$(ticks "$XPID")
            awk -v n="$name" -v g=$((g1 - g0)) -v x=$((x1 - x0)) -v f=$((f1 - f0)) -v hz="$(getconf CLK_TCK)" 'BEGIN {
                printf "%-34s game %5.2f ms/frame = %.2f s per second   X server %4.2f ms/frame = %.3f s per second\n",
                    n, g * 1000 / hz / f, g * 60 / hz / f, x * 1000 / hz / f, x * 60 / hz / f }'
        fi
    fi
    kill "$GPID" 2>/dev/null; wait "$GPID" 2>/dev/null; GPID=
    kill "$XPID" 2>/dev/null; wait "$XPID" 2>/dev/null; XPID=
}

for round in $(seq 1 "$ROUNDS"); do
    echo "round $round ($(uptime | sed 's/.*load/load/'))"
    for scale in 3 1; do
        for renderer in opengl opengles2 software opengl/nearest; do
            [ "$scale" = 1 ] && [ "$renderer" != opengl ] && [ "$renderer" != software ] && continue
            env=(SDL12COMPAT_WINDOW_SCALING=$scale SDL_RENDER_DRIVER=${renderer%/*})
            [ "${renderer#*/}" = nearest ] && env+=(SDL12COMPAT_SCALE_METHOD=nearest)
            measure "x$scale $renderer main menu" 120 600 "${env[@]}" -- -m data/
            measure "x$scale $renderer level_3_swarm" 300 1500 "${env[@]}" -- -l data/level_3_swarm
        done
    done
done
