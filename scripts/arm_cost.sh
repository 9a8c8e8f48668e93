#!/bin/bash
# SPDX-License-Identifier: MIT
# Instructions per frame on 32-bit ARM: the busiest frame of every level the
# campaigns in data/ name, of the main menu and of the demo, executed by the
# armel build (ARMv5TE, ARM state, optimised like scripts/callgrind.sh's
# build) under qemu-user and counted by the TCG plugin bench/qemu/insn_count.c.
# The frames are those of the x86 table: bench/level_driver plays them with
# the same scripted player and the same sound; it calls volley_unit_begin and
# volley_unit_end around each frame, and the plugin finds those two by their
# offsets in the driver's file (from its symbol table) and counts every frame
# on its own, on the main thread only (SDL's audio thread mixes uncounted, as
# under callgrind). A frame is split by the loaded object each instruction
# lies in: the game (the driver's file: the game's code and what is linked
# into it), SDL and SDL_gfx (every libSDL* object), and the rest (libc, libm,
# libstdc++, the loader) that both call. libgcc_s's arithmetic helpers
# (division, soft floating point) count with whoever called them. The
# recorder's __wrap_ functions only forward to SDL_gfx and count with the
# library, as in the x86 table. Last, the game's costliest functions per
# frame, each with the helpers it called. Then the start-up of the game to
# its first menu frame, counted by the same plugin (scripts/waits.sh).
#
#   scripts/arm_cost.sh            (makes the sysroot and the build when missing)
#
# BUILD=DIR the armel build (default build-arm-cost, RelWithDebInfo).
# FRAMES=N plays only the first N frames of each level (default: all).
# LEVELS="file ..." measures only those levels (default: every level named by
# data/campaign_*, each once, in the campaigns' order).
# LOOPS="menu demo" the loops measured beside the levels (LOOPS= for none).
# SOUNDS=DIR as in scripts/callgrind.sh (default data/sounds/; SOUNDS= silent).
# JOBS=N runs that many measurements at once (default 1: the counts do not
# depend on it, the wall time does).
# A whole run (no FRAMES, LEVELS or LOOPS) also writes its tables into
# docs/performance.md, through scripts/perf_docs.py.
set -euo pipefail
cd "$(dirname "$0")/.."
if [ -z "${ARM_COST_REPORT:-}" ]; then
    whole=${FRAMES:-}${LEVELS:-}${LOOPS-menu demo}
    ARM_COST_REPORT=$(mktemp)
    trap 'rm -f "$ARM_COST_REPORT"' EXIT
    ARM_COST_REPORT=$ARM_COST_REPORT bash "$0" "$@" | tee "$ARM_COST_REPORT"
    [ "$whole" != "menu demo" ] || python3 scripts/perf_docs.py arm "$ARM_COST_REPORT"
    exit 0
fi
START=$(date +%s)
BUILD=${BUILD:-build-arm-cost}
FRAMES=${FRAMES:-}
LOOPS=${LOOPS-menu demo}
JOBS=${JOBS:-1}
export VOLLEY_SOUNDS=${SOUNDS-data/sounds/}
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
BUDGET=3300000
TRIPLET=arm-linux-gnueabi
if [ -z "${LEVELS:-}" ]; then
    LEVELS=$(for c in data/campaign_*; do grep -v '^[[:space:]]*\(#\|$\)' "$c"; done |
        awk '!seen[$0]++ { print "data/" $0 }')
fi
[ -n "$LEVELS" ] || { echo "arm_cost: no level named by data/campaign_*" >&2; exit 1; }

# Configured like scripts/test-arm.sh: the cross compiler without ccache.
unset CCACHE_BASEDIR CMAKE_CXX_COMPILER_LAUNCHER CMAKE_C_COMPILER_LAUNCHER
bash scripts/make-sysroot.sh armel
if [ ! -f "$BUILD/CMakeCache.txt" ]; then
    cmake -S . -B "$BUILD" -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-armel.cmake \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVOLLEY_TESTS=OFF >/dev/null
fi
cmake --build "$BUILD" -j "$(nproc)" --target level_driver volley >/dev/null
DRIVER=$(realpath "$BUILD/bench/level_driver")
PLUGIN=$(realpath "$BUILD")/insn_count.so
cc -shared -fPIC -O2 -o "$PLUGIN" bench/qemu/insn_count.c
SYSROOT=$(grep -m1 '^VOLLEY_SYSROOT:' "$BUILD/CMakeCache.txt" | cut -d= -f2)
QEMU=$(grep -m1 '^VOLLEY_QEMU:' "$BUILD/CMakeCache.txt" | cut -d= -f2)

WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

# The driver's functions as file offsets (what the plugin sees), the markers among them.
python3 bench/qemu/functions.py "$DRIVER" "$TRIPLET" volley_unit_begin volley_unit_end >"$WORK/functions"
BEGIN=$(awk '$3 == "volley_unit_begin" { print "0x" $1 }' "$WORK/functions")
END=$(awk '$3 == "volley_unit_end" { print "0x" $1 }' "$WORK/functions")

# measure NAME FIRST-FRAME-UNIT DRIVER-ARGS...: the plugin's report in $WORK/NAME.out.
measure() {
    local name=$1 first=$2
    shift 2
    "$QEMU" -L "$SYSROOT" \
        -plugin "$PLUGIN,out=$WORK/$name.out,program=$DRIVER,begin=$BEGIN,end=$END,first=$first,functions=$WORK/functions" \
        "$DRIVER" "$@" >"$WORK/$name.stdout" 2>"$WORK/$name.stderr" ||
        { echo "arm_cost: $name failed: $(cat "$WORK/$name.stderr")" >&2; return 1; }
}

# Every run: a name, the unit of its first frame (the level and the menu
# load first), the driver's arguments.
: >"$WORK/runs"
for level in $LEVELS; do
    # No blank at the end of a line: xargs -L would join the next one to it.
    echo "$(basename "$level") 2 level $level${FRAMES:+ $FRAMES}" >>"$WORK/runs"
done
for loop in $LOOPS; do
    case $loop in
    menu) echo "menu 2 menu data/" >>"$WORK/runs" ;;
    demo) echo "demo 1 demo 1200" >>"$WORK/runs" ;;
    *) echo "arm_cost: unknown loop $loop" >&2; exit 2 ;;
    esac
done
export -f measure
export WORK QEMU SYSROOT PLUGIN DRIVER BEGIN END
xargs -P "$JOBS" -L 1 bash -c 'measure "$@"' _ <"$WORK/runs"

python3 - "$WORK" "$DRIVER" "$BUDGET" <<'EOF'
import sys
work, driver, budget = sys.argv[1], sys.argv[2], int(sys.argv[3])
runs = [line.split()[:2] for line in open(work + '/runs')]


def kind(path):
    if path == driver:
        return 'game'
    return 'sdl' if path.rsplit('/', 1)[-1].startswith('libSDL') else 'rest'


def short(name):
    """A function's name without its namespace and parameters."""
    name = name.replace('(anonymous namespace)::', '')
    return name.split('(')[0]


def is_wrap(name):
    return name.startswith('__wrap_')


# Not the game's: the driver's own functions around a frame (its markers,
# its loop), which x86's table does not count either.
def is_driver(name):
    return name.startswith(('volley_unit_', '__wrap_', '(anonymous namespace)::run_', 'main'))


rows, loops, per_function, frames_measured, busiest_tops = [], [], {}, 0, []
for name, first in runs:
    first = int(first)
    units, funcs, busiest = {}, {}, None
    for line in open('%s/%s.out' % (work, name)):
        if line.startswith('unit '):
            fields = line.rstrip('\n').split('\t')
            head = fields[0].split()
            split = {'game': 0, 'sdl': 0, 'rest': 0, 'helpers': 0}
            for f in fields[1:]:
                path, count = f.rsplit('=', 1)
                split['helpers' if path == 'helpers' else kind(path)] += int(count)
            units[int(head[1])] = (int(head[2]), split)
        elif line.startswith('units '):
            f = line.split()
            busiest = int(f[5])
        elif line.startswith('function '):
            fname, frames, top, frames_helped, top_helped = line[len('function '):].rstrip('\n').rsplit(' ', 4)
            funcs[fname] = (int(frames), int(top), int(frames_helped), int(top_helped))
    frames = {k - first + 1: v for k, v in units.items() if k >= first}
    if not frames or busiest is None:
        sys.exit('arm_cost: %s: no frame counted (markers not reached?)' % name)
    n = len(frames)
    frame = busiest - first + 1
    total, split = frames[frame]
    wrap = sum(v[1] for f, v in funcs.items() if is_wrap(f))
    game, lib, rest = split['game'] - wrap, split['sdl'] + wrap, split['rest']
    average = sum(t for t, _ in frames.values()) / n
    row = (name, n, average, total, frame, game, split['helpers'], lib, rest)
    mine = sorted(((v[1], v[3], f) for f, v in funcs.items() if not is_driver(f)), reverse=True)
    busiest_tops.append((name, frame, mine[:3]))
    (rows if first == 2 and name != 'menu' else loops).append(row)
    for f, (sum_frames, top, sum_helped, top_helped) in funcs.items():
        if is_driver(f):
            continue
        entry = per_function.setdefault(f, [0, 0, 0, 0, 0])
        entry[0] += sum_frames
        entry[1] += sum_helped
        entry[2] = max(entry[2], top)
        entry[3] += top
        entry[4] += top_helped
    frames_measured += n

head = ('| %s | frames | average | busiest frame | share of %s | game (of which libgcc helpers) | SDL and SDL_gfx '
        '| libc and the rest | within budget |')
print('## ARM (armel, ARMv5TE) instructions per frame, qemu-user TCG plugin')
for title, table in (('level', rows), ('loop', loops)):
    if not table:
        continue
    print()
    print(head % (title, format(budget, ',')))
    print('|---|---|---|---|---|---|---|---|---|')
    for name, n, average, total, frame, game, helpers, lib, rest in table:
        over = 'yes' if total <= budget else 'NO, +%s (%.0f%%)' % (format(total - budget, ','),
                                                                    100.0 * (total - budget) / budget)
        print('| %s | %d | %s | %s (frame %d) | %.1f%% | %s, %.1f%% (%s) | %s (%.1f%%) | %s (%.1f%%) | %s |' %
              (name, n, format(round(average), ','), format(total, ','), frame, 100.0 * total / budget,
               format(game, ','), 100.0 * game / total, format(helpers, ','), format(lib, ','), 100.0 * lib / total,
               format(rest, ','), 100.0 * rest / total, over))

print()
print('## The game\'s costliest functions (own instructions and the libgcc helpers they call; other callees apart)')
print()
print('| function | per frame, over all %d frames above (of which helpers) | most in a busiest frame '
      '| summed over the busiest frames (of which helpers) |' % frames_measured)
print('|---|---|---|---|')
ranked = sorted(per_function.items(), key=lambda kv: -kv[1][0])
for f, (sum_frames, sum_helped, top, tops, tops_helped) in ranked[:12]:
    print('| `%s` | %s (%s) | %s | %s (%s) |' %
          (f, format(round(sum_frames / frames_measured), ','), format(round(sum_helped / frames_measured), ','),
           format(top, ','), format(tops, ','), format(tops_helped, ',')))

print()
print('## The game\'s three costliest functions in each busiest frame (of which libgcc helpers)')
print()
print('| run | busiest frame | first | second | third |')
print('|---|---|---|---|---|')
for name, frame, mine in busiest_tops:
    cells = ['`%s` %s (%s)' % (short(f), format(c, ','), format(h, ',')) for c, h, f in mine]
    print('| %s | %d | %s |' % (name, frame, ' | '.join(cells + [''] * (3 - len(cells)))))
EOF
echo
echo "## Start-up (volley -m data/, sound on, from exec to the end of the first menu frame)"
echo
echo "| build | ARM instructions |"
echo "|---|---|"
echo "| $BUILD | $(bash scripts/waits.sh arm-startup "$BUILD/volley") |"
echo
echo "arm_cost: took $(($(date +%s) - START)) s"
