#!/bin/bash
# SPDX-License-Identifier: MIT
# Where a player or a tool waits, outside the frames of play: the start-up of
# the game to its first menu frame (x86 under callgrind, armel under qemu-user
# with the counting plugin bench/qemu/insn_count.c), verifying the par runs
# ("volley -v", instructions a verified frame) and the heap of the game at
# rest in its main menu (valgrind's massif: the peak of the heap, the
# allocator's own overhead included).
#
#   scripts/waits.sh [BEFORE]     the table, for the working tree and, given a
#                                 revision, for that revision too (built once
#                                 from a scratch worktree into build-waits/;
#                                 its -v in VERIFY_JOBS groups, default 12,
#                                 at once); a whole run with BEFORE
#                                 also writes it into docs/performance.md
#                                 (between its "waits" markers)
#   scripts/waits.sh x86-startup VOLLEY | arm-startup VOLLEY | verify VOLLEY | heap VOLLEY  [TREE]
#                                 one figure of one binary (arm-startup: a
#                                 binary of an armel build, whose CMakeCache
#                                 names the sysroot and qemu)
#
# Start-up is counted from the first instruction after exec (the dynamic
# loader's) to the end of the first frame of the main menu, the first picture
# with the menu on it: callgrind dumps its counts before every menu frame and
# the first two dumps are summed (and of the first, the inclusive cost of
# opening the sound and of loading the alphabet is given); the plugin stops
# the program at the start of the second menu frame. Both run
# "volley -m data/" on SDL's dummy drivers, sound on (data/sounds/).
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

# Each figure: FIGURE VOLLEY [TREE], the program run from TREE (default the
# working tree) on TREE's data/: a revision's program with its own data.
x86_startup() {
    local volley dir pid tree
    tree=$(realpath "${2:-$ROOT}")
    volley=$(realpath "$1")
    dir=$(mktemp -d -p "$WORK")
    (cd "$dir" && exec valgrind --tool=callgrind --dump-before='menu_run_frame*' --callgrind-out-file="$dir/cg" \
        "$volley" -m "$tree/data/" >/dev/null 2>"$dir/log") &
    pid=$!
    for _ in $(seq 3000); do
        [ -s "$dir/cg.2" ] && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    [ -s "$dir/cg.2" ] || { echo "waits: no second menu frame under callgrind" >&2; return 1; }
    # The whole, then (inclusive, before the first frame) opening the sound
    # and loading the alphabet.
    awk '/^totals:/ { t += $2 } END { printf "%d ", t }' "$dir/cg.1" "$dir/cg.2"
    callgrind_annotate --inclusive=yes --threshold=100 "$dir/cg.1" 2>/dev/null | awk '
        /player\/sound\.cpp:sound_open\(/ && !s { gsub(",", "", $1); s = $1 }
        /console\/text\.cpp:load_alphabet\(/ && !a { gsub(",", "", $1); a = $1 }
        END { printf "%d %d\n", s, a }'
}

# Bytes of the sound files, as they are and compressed (gzip -9: what a
# browser downloads).
sound_bytes() {
    local tree=${1:-$ROOT}
    echo "$(cat "$tree"/data/sounds/*.wav | wc -c) $(cat "$tree"/data/sounds/*.wav | gzip -9 | wc -c)"
}

arm_startup() {
    local volley build sysroot qemu offset dir tree
    tree=$(realpath "${2:-$ROOT}")
    volley=$(realpath "$1")
    build=$(dirname "$volley")
    sysroot=$(grep -m1 '^VOLLEY_SYSROOT:' "$build/CMakeCache.txt" | cut -d= -f2)
    qemu=$(grep -m1 '^VOLLEY_QEMU:' "$build/CMakeCache.txt" | cut -d= -f2)
    dir=$(mktemp -d -p "$WORK")
    cc -shared -fPIC -O2 -o "$dir/insn_count.so" "$ROOT/bench/qemu/insn_count.c"
    offset=0x$(python3 "$ROOT/bench/qemu/functions.py" "$volley" arm-linux-gnueabi |
        awk '$3 ~ /^menu_run_frame\(/ && !found { print $1; found = 1 }')
    [ "$offset" != 0x ] || { echo "waits: no menu_run_frame in $volley" >&2; return 1; }
    (cd "$tree" && "$qemu" -L "$sysroot" \
        -plugin "$dir/insn_count.so,out=$dir/out,program=$volley,stop=$offset,stops=2" \
        "$volley" -m data/ >/dev/null 2>"$dir/log")
    awk '$1 == "startup" { print $2 }' "$dir/out" | grep . ||
        { echo "waits: the plugin did not stop at the second menu frame" >&2; return 1; }
}

# Instructions, frames, instructions a frame, of every par run verified, in
# VERIFY_JOBS groups at once (default 1: one run of all; a program that draws
# every frame takes an hour under callgrind alone). Each group's count
# includes its own start-up, about 25 million instructions. Every run must
# verify.
verify() {
    local volley dir jobs i tree
    tree=$(realpath "${2:-$ROOT}")
    volley=$(realpath "$1")
    dir=$(mktemp -d -p "$WORK")
    jobs=${VERIFY_JOBS:-1}
    (cd "$tree" && ls data/par/*.replay) >"$dir/runs"
    for ((i = 0; i < jobs; i++)); do
        awk -v i="$i" -v n="$jobs" 'NR % n == i' "$dir/runs" >"$dir/group$i"
        (cd "$tree" && valgrind --tool=callgrind --callgrind-out-file="$dir/cg$i" "$volley" -v $(cat "$dir/group$i") \
            >"$dir/out$i" 2>"$dir/log$i"; echo $? >"$dir/status$i") &
    done
    wait
    for ((i = 0; i < jobs; i++)); do
        [ "$(cat "$dir/status$i")" = 0 ] || { echo "waits: volley -v failed: $(tail -3 "$dir/log$i")" >&2; return 1; }
    done
    python3 - "$dir" "$jobs" <<'EOF'
import re, sys
d, jobs = sys.argv[1], int(sys.argv[2])
total = sum(int(re.search(r'^totals: (\d+)', open('%s/cg%d' % (d, i)).read(), re.M).group(1)) for i in range(jobs))
frames = sum(int(m) for i in range(jobs) for m in re.findall(r'(\d+) frames,', open('%s/out%d' % (d, i)).read()))
print(total, frames, round(total / frames))
EOF
}

# The peak of the heap (bytes, overhead included) of the game left in its
# main menu for 20 seconds under valgrind: well short of the 30 idle seconds
# after which the menu starts its demo and loads a level.
heap() {
    local volley dir tree
    tree=$(realpath "${2:-$ROOT}")
    volley=$(realpath "$1")
    dir=$(mktemp -d -p "$WORK")
    (cd "$tree" && timeout -s INT 20 valgrind --tool=massif --massif-out-file="$dir/massif" "$volley" -m data/ \
        >/dev/null 2>"$dir/log") || true
    awk -F= '/^mem_heap_B/ { h = $2 } /^mem_heap_extra_B/ { if (h + $2 > m) m = h + $2 } END { print m }' \
        "$dir/massif"
}

case ${1:-} in
x86-startup) x86_startup "$2" "${3:-}"; exit ;;
arm-startup) arm_startup "$2" "${3:-}"; exit ;;
verify) verify "$2" "${3:-}"; exit ;;
heap) heap "$2" "${3:-}"; exit ;;
esac

BEFORE=${1:-}
# build SRC DIR: the x86 build (RelWithDebInfo, like make play) and the armel
# one (like scripts/arm_cost.sh's) of the tree at SRC.
build() {
    local src=$1 dir=$2
    cmake -S "$src" -B "$dir/x86" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVOLLEY_TESTS=OFF >/dev/null
    cmake --build "$dir/x86" -j "${JOBS:-4}" --target volley >/dev/null
    (
        unset CCACHE_BASEDIR CMAKE_CXX_COMPILER_LAUNCHER CMAKE_C_COMPILER_LAUNCHER
        bash "$ROOT/scripts/make-sysroot.sh" armel >/dev/null
        # One sysroot for both trees (the toolchain file reads it from the environment).
        export VOLLEY_SYSROOT=$ROOT/build-sysroot/armel
        cmake -S "$src" -B "$dir/armel" -DCMAKE_TOOLCHAIN_FILE="$src/cmake/toolchain-armel.cmake" \
            -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVOLLEY_TESTS=OFF >/dev/null
        cmake --build "$dir/armel" -j "${JOBS:-4}" --target volley >/dev/null
    )
}

# figures DIR TREE: the figures of the builds in DIR, run on TREE's data.
figures() {
    local dir=$1 tree=$2
    echo "$(x86_startup "$dir/x86/volley" "$tree") $(arm_startup "$dir/armel/volley" "$tree")" \
        "$(verify "$dir/x86/volley" "$tree") $(heap "$dir/x86/volley" "$tree") $(sound_bytes "$tree")"
}

mkdir -p "$ROOT/build-waits"
build "$ROOT" "$ROOT/build-waits/now"
after=$(figures "$ROOT/build-waits/now" "$ROOT")
before=""
if [ -n "$BEFORE" ]; then
    rev=$(git -C "$ROOT" rev-parse --short "$BEFORE")
    if [ ! -x "$ROOT/build-waits/before/x86/volley" ] || [ "$(cat "$ROOT/build-waits/before/rev" 2>/dev/null)" != "$rev" ]; then
        git -C "$ROOT" worktree add --detach "$WORK/before" "$rev" >/dev/null 2>&1
        build "$WORK/before" "$ROOT/build-waits/before"
        rm -rf "$ROOT/build-waits/before/tree"
        mkdir -p "$ROOT/build-waits/before/tree"
        cp -r "$WORK/before/data" "$ROOT/build-waits/before/tree/"
        git -C "$ROOT" worktree remove --force "$WORK/before"
        echo "$rev" >"$ROOT/build-waits/before/rev"
    fi
    before=$(VERIFY_JOBS=${VERIFY_JOBS:-12} figures "$ROOT/build-waits/before" "$ROOT/build-waits/before/tree")
fi

table=$(python3 - "$after" "$before" "${rev:-}" <<'EOF'
import sys
after = [int(v) for v in sys.argv[1].split()]
before = [int(v) for v in sys.argv[2].split()] if sys.argv[2] else None
rev = sys.argv[3]
rows = [
    ('start-up, x86 instructions from exec to the first menu frame (callgrind)', 0),
    ('of it opening the sound (`sound_open`)', 1),
    ('of it loading the alphabet (`load_alphabet`)', 2),
    ('start-up, armel instructions from exec to the first menu frame (qemu-user plugin)', 3),
    ('volley -v data/par/*.replay: x86 instructions in all', 4),
    ('volley -v: par frames verified', 5),
    ('volley -v: x86 instructions a verified frame', 6),
    ('heap peak of volley -m data/ at rest (massif, bytes)', 7),
    ('the sound files (data/sounds/*.wav), bytes', 8),
    ('the sound files compressed (gzip -9), bytes', 9),
]
if before:
    print('| | before (%s) | now |' % rev)
    print('|---|---|---|')
else:
    print('| | now |')
    print('|---|---|')
for name, i in rows:
    cells = ([format(before[i], ',')] if before else []) + [format(after[i], ',')]
    print('| %s | %s |' % (name, ' | '.join(cells)))
EOF
)
echo "$table"
if [ -n "$BEFORE" ]; then
    printf '%s\n' "$table" | python3 "$ROOT/scripts/doc_block.py" "$ROOT/docs/performance.md" waits scripts/waits.sh
fi
