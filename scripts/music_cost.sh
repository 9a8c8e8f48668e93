#!/bin/bash
# SPDX-License-Identifier: MIT
# What the music costs, and what the formats it was chosen over would cost:
# the game's own synthesis of data/music/*.song, Ogg Vorbis (the same tracks
# rendered by the synthesiser and encoded by oggenc at its lowest quality)
# and tracker modules (the same notes written as ProTracker modules by
# tools/gen_music.py --mod, mixed by libxmp). For each: the bytes of every
# track (and gzip-compressed, as the browser downloads them), the heap in use
# once playing, and the instructions of one game frame of music (1/60 s at
# 44,100 Hz, mono, as the game's device runs) on x86 under callgrind and on
# armel (ARMv5TE) counted by bench/qemu/insn_count.c under qemu-user.
#
# The mixing runs on SDL's audio thread in the game, which neither counter
# follows; bench/music_cost makes the same samples with the same code on the
# main thread instead, one frame's worth between the markers the plugin
# counts (and inside music_unit for callgrind), all layers of the track on.
#
#   scripts/music_cost.sh            writes the table into docs/performance.md
#
# TRACK=NAME the track measured for the instructions (default tour).
set -euo pipefail
cd "$(dirname "$0")/.."
TRACK=${TRACK:-tour}
RATE=44100
UNITS=600
BUDGET=3300000
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
for tool in valgrind oggenc sox qemu-arm; do
    command -v $tool >/dev/null || { echo "music_cost: $tool is needed" >&2; exit 1; }
done

# x86
[ -f build-perf/CMakeCache.txt ] ||
    cmake -S . -B build-perf -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVOLLEY_TESTS=OFF >/dev/null
cmake --build build-perf -j "$(nproc)" --target music_cost >/dev/null
X86=build-perf/bench/music_cost

# The other formats, from the same source.
python3 tools/gen_music.py --mod "$WORK/mod" >/dev/null
mkdir -p "$WORK/ogg"
for song in data/music/*.song; do
    name=$(basename "$song" .song)
    steps=$(awk '$1 == "steps" { print $2 }' "$song")
    tempo=$(awk '$1 == "tempo" { print $2 }' "$song")
    "$X86" render "$song" $RATE $((steps * 15 * 60 / tempo)) >"$WORK/$name.raw"
    sox -q -t raw -r $RATE -e signed -b 16 -c 1 "$WORK/$name.raw" "$WORK/$name.wav"
    oggenc -Q -q 0 "$WORK/$name.wav" -o "$WORK/ogg/$name.ogg"
done
bytes() { cat "$@" | wc -c; }
gzipped() { cat "$@" | gzip -9 | wc -c; }

x86_cost() {
    valgrind --tool=callgrind --toggle-collect='*music_unit*' --callgrind-out-file="$WORK/cg" \
        "$X86" "$1" "$2" $RATE $UNITS >"$WORK/x86.out" 2>"$WORK/x86.err"
    local total
    total=$(grep -o 'Collected : [0-9]*' "$WORK/x86.err" | awk '{ print $3 }')
    echo $((total / UNITS)) "$(awk '$1 == "heap" { print $2 }' "$WORK/x86.out")"
}

# armel
bash scripts/make-sysroot.sh armel
ARM=build-arm-cost
unset CCACHE_BASEDIR CMAKE_CXX_COMPILER_LAUNCHER CMAKE_C_COMPILER_LAUNCHER
[ -f "$ARM/CMakeCache.txt" ] ||
    cmake -S . -B "$ARM" -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-armel.cmake \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVOLLEY_TESTS=OFF >/dev/null
cmake --build "$ARM" -j "$(nproc)" --target music_cost >/dev/null
DRIVER=$(realpath "$ARM/bench/music_cost")
PLUGIN=$(realpath "$ARM")/insn_count.so
cc -shared -fPIC -O2 -o "$PLUGIN" bench/qemu/insn_count.c
SYSROOT=$(grep -m1 '^VOLLEY_SYSROOT:' "$ARM/CMakeCache.txt" | cut -d= -f2)
QEMU=$(grep -m1 '^VOLLEY_QEMU:' "$ARM/CMakeCache.txt" | cut -d= -f2)
python3 bench/qemu/functions.py "$DRIVER" arm-linux-gnueabi volley_unit_begin volley_unit_end >"$WORK/functions"
BEGIN=$(awk '$3 == "volley_unit_begin" { print "0x" $1 }' "$WORK/functions")
END=$(awk '$3 == "volley_unit_end" { print "0x" $1 }' "$WORK/functions")
arm_cost() {
    "$QEMU" -L "$SYSROOT" \
        -plugin "$PLUGIN,out=$WORK/arm.out,program=$DRIVER,begin=$BEGIN,end=$END,functions=$WORK/functions" \
        "$DRIVER" "$1" "$2" $RATE $UNITS >/dev/null
    # Each unit's total: the average and the most.
    awk '$1 == "unit" { n++; sum += $3; if ($3 > top) top = $3 } END { printf "%d %d\n", sum / n, top }' "$WORK/arm.out"
}

read -r sx sheap < <(x86_cost synth "data/music/$TRACK.song")
read -r vx vheap < <(x86_cost vorbis "$WORK/ogg/$TRACK.ogg")
read -r mx mheap < <(x86_cost xmp "$WORK/mod/$TRACK.mod")
read -r sa sa_top < <(arm_cost synth "data/music/$TRACK.song")
read -r va va_top < <(arm_cost vorbis "$WORK/ogg/$TRACK.ogg")
read -r ma ma_top < <(arm_cost xmp "$WORK/mod/$TRACK.mod")

share() { awk -v n="$1" -v b=$BUDGET 'BEGIN { printf "%.2f%%", 100 * n / b }'; }
n() { python3 -c 'import sys; print(format(int(sys.argv[1]), ","))' "$1"; }
TABLE=$(
    echo "Music of one frame (1/60 s at $RATE Hz, mono) of the track \`$TRACK\`, all layers playing; sizes of all"
    echo "$(ls data/music/*.song | wc -l) tracks. Measured by \`scripts/music_cost.sh\`."
    echo
    echo "The heap is the measuring program's whole heap in use once the music plays (the same program for each format)."
    echo
    echo "| format | bytes, all tracks | gzip-compressed | heap once playing | x86 instructions a frame | armel instructions a frame (average, most) | share of the armel frame budget ($(n $BUDGET)) |"
    echo "|---|---|---|---|---|---|---|"
    echo "| the game's synthesis (\`.song\`, chosen) | $(n "$(bytes data/music/*.song data/music/campaigns)") | $(n "$(gzipped data/music/*.song data/music/campaigns)") | $(n "$sheap") | $(n "$sx") | $(n "$sa"), $(n "$sa_top") | $(share "$sa_top") |"
    echo "| Ogg Vorbis (oggenc -q 0, libvorbisfile) | $(n "$(bytes "$WORK"/ogg/*.ogg)") | $(n "$(gzipped "$WORK"/ogg/*.ogg)") | $(n "$vheap") | $(n "$vx") | $(n "$va"), $(n "$va_top") | $(share "$va_top") |"
    echo "| tracker module (ProTracker, libxmp) | $(n "$(bytes "$WORK"/mod/*.mod)") | $(n "$(gzipped "$WORK"/mod/*.mod)") | $(n "$mheap") | $(n "$mx") | $(n "$ma"), $(n "$ma_top") | $(share "$ma_top") |"
)
echo "$TABLE"
echo "$TABLE" | python3 scripts/doc_block.py docs/performance.md music_cost scripts/music_cost.sh
echo "music_cost: the table is in docs/performance.md"
