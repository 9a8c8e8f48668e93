#!/bin/bash
# SPDX-License-Identifier: MIT
# Instruction counts of the game's work under callgrind: every frame of each
# shipped level and of the stress level in bench/data, the cube fields beside
# their bare library calls, the menu and the demo, and the loads; with the
# share of each spent inside SDL and SDL_gfx, and the peak memory of loads
# and of the game in menu mode.
#
#   scripts/callgrind.sh [BUILD_DIR]     (default build-perf, RelWithDebInfo like `make play`)
#
# FRAMES=N plays only the first N frames of each level (default: all).
# LEVELS="file ..." measures only those levels.
# PARTS="levels cubes loops loads sound memory startup" picks the sections to
# run (startup: the game from exec to its first menu frame, by
# scripts/waits.sh).
# SOUND_LOOPS="menu demo" the loops the sound part measures beside the levels.
# SOUNDS=DIR plays with sound on, as the game does (default data/sounds/, on
# the dummy audio driver; SOUNDS= measures silent frames). The mixing on
# SDL's audio thread is never counted in a frame: callgrind's collection is
# switched by the main thread for itself.
# Frames are played by bench/level_driver with scripted input (fire held and
# let go every 90 frames, crosshair sweeping), no pace and no frame-rate line;
# callgrind collects only inside each frame and dumps after it, so every
# frame's count stands alone. The library share of a frame is the inclusive
# cost of the calls the game makes into libSDL* objects (SDL 1.2 compat, SDL2,
# SDL_gfx), whatever those calls do inside (libc included).
# A whole run (no FRAMES, LEVELS or PARTS) also writes its tables into
# docs/performance.md, through scripts/perf_docs.py.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${CALLGRIND_REPORT:-}" ]; then
    whole=${FRAMES:-}${LEVELS:-}${PARTS:-}
    CALLGRIND_REPORT=$(mktemp)
    trap 'rm -f "$CALLGRIND_REPORT"' EXIT
    CALLGRIND_REPORT=$CALLGRIND_REPORT bash "$0" "$@" | tee "$CALLGRIND_REPORT"
    [ -n "$whole" ] || python3 scripts/perf_docs.py callgrind "$CALLGRIND_REPORT"
    exit 0
fi
BUILD=${1:-build-perf}
FRAMES=${FRAMES:-}
LEVELS=${LEVELS:-"$(ls data/level_* | sort) data/sucess data/failure $(ls bench/data/level_* | sort)"}
PARTS=${PARTS:-"levels cubes loops loads sound memory startup"}
export VOLLEY_SOUNDS=${SOUNDS-data/sounds/}
BUDGET=3300000
part() { [[ " $PARTS " == *" $1 "* ]]; }

if [ ! -f "$BUILD/CMakeCache.txt" ]; then
    cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVOLLEY_TESTS=OFF >/dev/null
fi
cmake --build "$BUILD" -j "$(nproc)" --target level_driver volley >/dev/null
DRIVER=$BUILD/bench/level_driver
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

cat >"$WORK/units.py" <<'EOF'
# Reads callgrind dumps (one per unit of work) and prints one line per unit:
# name, total instructions, instructions inside the SDL libraries: the
# inclusive cost of every call from outside them into them. The benchmark
# recorder's __wrap_ functions only forward to the library and count with it.
import glob, re, sys


def resolve(table, text):
    text = text.strip()
    m = re.match(r'\((\d+)\)\s*(.*)', text)
    if not m:
        return text
    key, value = m.group(1), m.group(2)
    if value:
        table[key] = value
    return table.get(key)


def in_library(obj, fn):
    return '/libSDL' in (obj or '') or (fn or '').startswith('__wrap_')


def is_hud(fn):
    return (fn or '').startswith('hud_draw(')


def parse(path):
    name, total, lib, hud = None, 0, 0, 0
    obs, fns = {}, {}
    ob = fn = fn_ob = cob = cfn = None
    pending_call = False
    with open(path, errors='replace') as f:
        for line in f:
            if pending_call:
                pending_call = False
                parts = line.split()
                cost = int(parts[1]) if len(parts) > 1 else 0
                callee_ob = cob if cob is not None else fn_ob
                if in_library(callee_ob, cfn) and not in_library(fn_ob, fn):
                    lib += cost
                if is_hud(cfn) and not is_hud(fn):
                    hud += cost
                cob = cfn = None
                continue
            if line.startswith('desc: Trigger: Client Request: '):
                name = line[len('desc: Trigger: Client Request: '):].strip()
            elif line.startswith('totals:') or line.startswith('summary:'):
                total = int(line.split()[1])
            elif line.startswith('ob='):
                ob = resolve(obs, line[3:])
            elif line.startswith('cob='):
                cob = resolve(obs, line[4:])
            elif line.startswith('fn='):
                fn = resolve(fns, line[3:])
                fn_ob = ob
            elif line.startswith('cfn='):
                cfn = resolve(fns, line[4:])
            elif line.startswith('calls='):
                pending_call = True
    return name, total, lib, hud


for path in sorted(glob.glob(sys.argv[1] + '/cg.*')):
    name, total, lib, hud = parse(path)
    if name:
        print('%s\t%d\t%d\t%d' % (name, total, lib, hud))
EOF

# units KIND ARGS...: runs the driver under callgrind, prints
# "name<TAB>total<TAB>lib<TAB>heads-up display" per unit.
units() {
    local dir
    dir=$(mktemp -d -p "$WORK")
    valgrind --tool=callgrind --collect-atstart=no --callgrind-out-file="$dir/cg.%p" "$DRIVER" "$@" \
        >"$dir/stdout" 2>"$dir/valgrind.log"
    python3 "$WORK/units.py" "$dir"
    rm -rf "$dir"
}

# Summary of the "frame N" units on standard input:
# frames, average, busiest frame number and count, its library share, average library share,
# the heads-up display's most in any frame and its share of the busiest frame.
summarise() {
    awk -F'\t' -v budget=$BUDGET '
        $1 ~ /^frame / { n++; split($1, w, " "); t += $2; l += $3; if ($4 > hud) hud = $4;
                         if ($2 > max) { max = $2; maxf = w[2]; maxl = $3 } }
        END { if (n == 0) { print "no frames"; exit }
              printf "| %d | %.0f | %d (frame %d) | %.1f%% | %.3f | %.3f | %s | %d (%.2f%%) |\n",
                     n, t / n, max, maxf, 100 * (max - maxl) / max, (l > 0 ? t / l : 0),
                     (maxl > 0 ? max / maxl : 0), (max <= budget ? "yes" : sprintf("NO, +%d", max - budget)),
                     hud, 100 * hud / max }'
}

if part levels; then
echo "## Level frames (instructions per frame, callgrind, $BUILD)"
echo
echo "| level | frames | average | busiest | game share at busiest | whole/library (all frames) | whole/library (busiest) | within $BUDGET | heads-up display (most in a frame, share of busiest) |"
echo "|---|---|---|---|---|---|---|---|---|"
for level in $LEVELS; do
    units level "$level" $FRAMES >"$WORK/level.tsv"
    echo "| $level $(summarise <"$WORK/level.tsv")"
done
echo
fi

if part cubes; then
echo "## Cube fields: whole frame beside its library calls alone (120 frames each)"
echo
echo "| visible cubes | whole frame (average) | library calls alone (average) | whole/library | game instructions per cube |"
echo "|---|---|---|---|---|"
for n in 10 100 500; do
    units cubes "$n" 120 | awk -F'\t' -v n=$n '
        $1 ~ /^frame / { ft += $2; fn++ } $1 ~ /^floor / { lt += $2; ln++ }
        END { f = ft / fn; l = lt / ln; printf "| %d | %.0f | %.0f | %.3f | %.0f |\n", n, f, l, f / l, (f - l) / n }'
done
echo
fi

if part loops; then
echo "## Menu and demo frames"
echo
echo "| loop | frames | average | busiest | game share at busiest | whole/library (all frames) | whole/library (busiest) | within $BUDGET | heads-up display (most in a frame, share of busiest) |"
echo "|---|---|---|---|---|---|---|---|---|"
units menu data/ >"$WORK/menu.tsv"
echo "| main menu $(summarise <"$WORK/menu.tsv")"
units demo 1200 >"$WORK/demo.tsv"
echo "| demo $(summarise <"$WORK/demo.tsv")"
echo
fi

if part loads; then
echo "## Loading (instructions under callgrind; wall time and heap growth natively, best of 5 runs)"
echo
echo "| what | instructions | wall time | heap held after | peak RSS of the process |"
echo "|---|---|---|---|---|"
# load_row WHAT INSTRUCTIONS DRIVER-ARGS...
load_row() {
    local what=$1 instr=$2
    shift 2
    local best="" line rss
    for _ in 1 2 3 4 5; do
        line=$("$DRIVER" "$@" | grep '^load ' | tail -1)
        us=$(echo "$line" | awk '{ print $(NF - 4) }')
        if [ -z "$best" ] || [ "$us" -lt "$best" ]; then best=$us; fi
    done
    rss=$( { /usr/bin/time -v "$DRIVER" "$@" >/dev/null; } 2>&1 | awk -F': ' '/Maximum resident/ { print $2 }')
    echo "$line" | awk -v what="$what" -v instr="$instr" -v rss="$rss" -v us="$best" '
        { heap = $(NF - 1); printf "| %s | %d | %.2f ms | %d bytes | %d KiB |\n", what, instr, us / 1000, heap, rss }'
}
alpha=$(units alphabet data/ | awk -F'\t' '$1 == "load" { print $2 }')
load_row "alphabet (data/)" "$alpha" alphabet data/
largest=$(ls -S data/level_* | head -1)
lv=0
for level in $LEVELS; do
    instr=$(units level "$level" 0 | awk -F'\t' '$1 == "load" { print $2 }')
    load_row "$level" "$instr" level "$level" 0
    [ "$level" = "$largest" ] && lv=$instr
done
echo
echo "Alphabet plus the largest level ($largest): $((alpha + lv)) instructions."
echo
fi

if part sound; then
echo "## Sound off and on (instructions per frame, the same frames silent and with data/sounds/)"
echo
echo "| loop | frames | average off / on | busiest off / on |"
echo "|---|---|---|---|"
# offon NAME DRIVER-ARGS...: one row from a silent run and a run with sound.
offon() {
    local name=$1
    shift
    VOLLEY_SOUNDS= units "$@" >"$WORK/off.tsv"
    VOLLEY_SOUNDS=${SOUNDS:-data/sounds/} units "$@" >"$WORK/on.tsv"
    awk -F'\t' -v name="$name" '
        $1 ~ /^frame / { if (FILENAME ~ /off/) { n++; t0 += $2; if ($2 > m0) m0 = $2 } else { t1 += $2; if ($2 > m1) m1 = $2 } }
        END { printf "| %s | %d | %.0f / %.0f | %d / %d |\n", name, n, t0 / n, t1 / n, m0, m1 }' "$WORK/off.tsv" "$WORK/on.tsv"
}
for level in $LEVELS; do
    offon "$level" level "$level" $FRAMES
done
for loop in ${SOUND_LOOPS-menu demo}; do
    case $loop in
    menu) offon "main menu" menu data/ ;;
    demo) offon demo demo 1200 ;;
    esac
done
echo
fi

if part memory; then
echo "## Peak memory of the game in menu mode"
echo
# The real game on the dummy driver, left in its main menu for two seconds.
"$BUILD/volley" -m data/ >/dev/null &
pid=$!
sleep 2
hwm=$(awk '/VmHWM/ { print $2 " " $3 }' "/proc/$pid/status")
# The C library's heap segment: the game's own allocations, and what SDL and
# the C++ runtime took from malloc beside them (large blocks are mapped apart).
heap=$(awk '/\[heap\]/ { h = 1; next } /^[0-9a-f]+-/ { h = 0 } h && /^Rss:/ { print $2 " " $3 }' "/proc/$pid/smaps")
kill "$pid"
wait "$pid" 2>/dev/null || true
echo "volley -m data/ (main menu turning, dummy video driver): peak RSS $hwm, heap resident ${heap:-0 kB}"
fi

if part startup; then
echo
echo "## Start-up (volley -m data/, sound on, from exec to the end of the first menu frame)"
echo
echo "| build | instructions (callgrind) |"
echo "|---|---|"
echo "| $BUILD | $(bash scripts/waits.sh x86-startup "$BUILD/volley" | awk '{ print $1 }') |"
fi
