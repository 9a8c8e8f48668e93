#!/bin/bash
# SPDX-License-Identifier: MIT
# The handheld port on old and new userlands: volley.zip unpacked beside
# device roots of bullseye and bookworm (only libc6, libsdl2-2.0-0 and what
# they depend on; scripts/make-sysroot.sh device-SUITE-ARCH), for arm64 and
# armhf, and its launch script run with the control folder of
# tests/port/control under qemu-user and SDL's dummy drivers. On each:
#   - every par run verifies (-v), run through Volley.sh;
#   - a level is played to its end with a pad the firmware maps (an SDL2
#     virtual joystick, tests/port/scripted_pad.c) and its best is kept in
#     the port folder's conf/, nowhere else, with a replay that verifies;
#   - Select and Start together leave the main menu, and the game ends cleanly.
# The four devices run at once. qemu-user cannot follow the script into an
# ARM program, so the script runs the game through VOLLEY_PORT_RUN.
#
#   bash tests/port/test_port.sh [VOLLEY.zip] ARTIFACTS-DIR
# Without a zip, scripts/make-port.sh makes one in ARTIFACTS-DIR.
set -u -o pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
REPO=$(cd "$HERE/../.." && pwd)
if [ $# -eq 2 ]; then
    ZIP=$(realpath "$1")
    ART=$(realpath -m "$2")/test_port
elif [ $# -eq 1 ]; then
    ZIP=""
    ART=$(realpath -m "$1")/test_port
else
    echo "usage: bash $0 [VOLLEY.zip] ARTIFACTS-DIR" >&2
    exit 2
fi
rm -rf "$ART"
mkdir -p "$ART"
fail() {
    echo "FAIL: $*"
    exit 1
}
cd "$REPO"
if [ -z "$ZIP" ]; then
    ZIP=$ART/volley.zip
    bash scripts/make-port.sh "$ZIP" >"$ART/make-port.log" 2>&1 || {
        tail -n 20 "$ART/make-port.log"
        fail "make-port.sh"
    }
fi
[ -f "$ZIP" ] || fail "no $ZIP"

# The pad library for each architecture, against bullseye's C library as
# the game is.
build_pad() { # DEB_ARCH TRIPLET
    local sysroot=$REPO/build-sysroot/bullseye-$1
    bash scripts/make-sysroot.sh "bullseye-$1" >/dev/null || fail "sysroot bullseye-$1"
    "$2-gcc" --sysroot="$sysroot" -nostdinc -isystem "/usr/lib/gcc-cross/$2/12/include" \
        -isystem "$sysroot/usr/include/$2" -isystem "$sysroot/usr/include" \
        -B"$sysroot/usr/lib/$2/" -L"$sysroot/usr/lib/$2" -L"$sysroot/lib/$2" \
        -shared -fPIC -O2 -Wall -Wextra -Werror -o "$ART/scripted_pad.$1.so" "$HERE/scripted_pad.c" -ldl ||
        fail "scripted_pad.c for $1"
}
build_pad arm64 aarch64-linux-gnu
build_pad armhf arm-linux-gnueabihf
PARS=$(unzip -Z1 "$ZIP" | grep -c '^volley/data/par/.*\.replay$')
[ "$PARS" -gt 0 ] || fail "no par run in $ZIP"

# One device: its own folder holds the roms folder with the port, the
# control folder (as XDG_DATA_HOME/PortMaster) and a home.
device() { # SUITE DEB_ARCH
    local suite=$1 deb=$2 arch qemu
    case $deb in
    arm64) arch=aarch64 qemu=qemu-aarch64 ;;
    armhf) arch=armhf qemu=qemu-arm ;;
    esac
    local root=$REPO/build-sysroot/device-$suite-$deb
    local dir=$ART/$suite-$arch
    local port=$dir/roms/ports/volley
    local control=$dir/xdg/PortMaster
    bash scripts/make-sysroot.sh "device-$suite-$deb" >/dev/null || fail "$suite $deb: device root"
    mkdir -p "$dir/roms/ports" "$dir/xdg" "$dir/home"
    unzip -q "$ZIP" -d "$dir/roms/ports" || fail "$suite $deb: unzip"
    cp -r "$HERE/control" "$control"
    run() { # NAME SECONDS PAD VOLLEY_PORT_RUN-EXTRA ARGS...: Volley.sh's status
        local name=$1 seconds=$2 pad=$3 extra=$4
        shift 4
        env -i PATH="$PATH" HOME="$dir/home" XDG_DATA_HOME="$dir/xdg" \
            VOLLEY_TEST_DIRECTORY="${dir#/}/roms" VOLLEY_TEST_ARCH="$arch" VOLLEY_TEST_PAD="$pad" \
            SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS=1 \
            VOLLEY_PORT_RUN="$qemu -L $root $extra" VOLLEY_PORT_ARGS="$*" VOLLEY_PORT_ROOT="$root" \
            timeout "$seconds" bash "$dir/roms/ports/Volley.sh" >"$dir/$name.out" 2>&1
        local status=$? size=-1 i
        # The script's log is written by a tee that may outlive it a moment.
        for i in $(seq 50); do
            [ "$(stat -c %s "$port/log.txt" 2>/dev/null)" = "$size" ] && break
            size=$(stat -c %s "$port/log.txt" 2>/dev/null)
            sleep 0.1
        done
        cp "$port/log.txt" "$dir/$name.log" 2>/dev/null
        return $status
    }
    local pad="-E LD_PRELOAD=$ART/scripted_pad.$deb.so"
    local where="$suite $arch"

    run verify 600 none "" -v "data/par/*.replay" || fail "$where: -v through Volley.sh (status $?, $dir/verify.out)"
    [ "$(grep -c ': OK$' "$port/log.txt")" -eq "$PARS" ] || fail "$where: not all $PARS par runs verify ($dir/verify.log)"
    [ "$(cat "$control/calls.log")" = "get_controls
pm_platform_helper /${dir#/}/roms/ports/volley/volley.$arch
pm_finish" ] || fail "$where: the control folder was not used as ports use it: $(cat "$control/calls.log")"

    run play 300 play "$pad" -l data/level_1_scouts || fail "$where: the level played with the pad (status $?, $dir/play.out)"
    grep -q "the player's mapping \"Virtual" "$dir/play.log" || fail "$where: the control folder's mapping was not used ($dir/play.log)"
    local best
    best=$(awk '$1 == "level" && $2 == "level_1_scouts" { print $3 }' "$port/conf/scores" 2>/dev/null)
    [ -n "$best" ] && [ "$best" -gt 0 ] || fail "$where: no best above 0 kept in conf/scores: $(cat "$port/conf/scores" 2>&1)"
    [ -z "$(ls -A "$dir/home")" ] || fail "$where: files written outside the port folder: $(ls -A "$dir/home")"
    [ -f "$port/conf/replays/level_1_scouts.best.replay" ] || fail "$where: the pad's run was not kept in conf/replays/"
    run replay 120 none "" -v conf/replays/level_1_scouts.best.replay || fail "$where: -v of the pad's run ($dir/replay.out)"
    grep -q "score $best / .*: OK$" "$port/log.txt" || fail "$where: the pad's run does not verify ($dir/replay.log)"

    run quit 120 quit "$pad" -m data/ || fail "$where: Select and Start did not end the game cleanly (status $?, $dir/quit.out)"
    grep -q '^0: select campaign$' "$dir/quit.log" && fail "$where: a menu item was chosen on the way out"
    # The launch script asks for whole-number scaling; the device's SDL 2 takes it.
    grep -q 'VOLLEY_WHOLE_SCALE: fullscreen is scaled by whole numbers only' "$dir/quit.log" ||
        fail "$where: whole-number scaling not set: $(grep VOLLEY_WHOLE_SCALE "$dir/quit.log")"
    [ "$(awk '$1 == "level" && $2 == "level_1_scouts" { print $3 }' "$port/conf/scores")" = "$best" ] ||
        fail "$where: the best was not kept across the menu run"
    echo "PASS: $where: $PARS par runs verify, level_1_scouts played to its end by the pad (best $best in conf/), Select+Start quits"
}

pids=()
for suite in bullseye bookworm; do
    for deb in arm64 armhf; do
        device "$suite" "$deb" >"$ART/$suite-$deb.result" 2>&1 &
        pids+=($!)
    done
done
status=0
for pid in "${pids[@]}"; do wait "$pid" || status=1; done
cat "$ART"/*.result
[ $status -eq 0 ] || exit 1
echo "PASS: test_port"
