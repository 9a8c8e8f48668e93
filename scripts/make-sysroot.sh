#!/bin/bash
# SPDX-License-Identifier: MIT
# Makes the sysroot of an ARM cross build: Debian's libraries and headers
# for ARCH (the C and C++ runtimes, SDL 1.2 through sdl12-compat with the
# SDL2 it loads, SDL_gfx, SDL_mixer, GoogleTest, Google Benchmark), unpacked
# by mmdebstrap into build-sysroot/ARCH/ from the machine's apt sources. No
# multiarch: the registry's armel packages lag behind the machine's own, and
# its SDL_mixer development package cannot stand beside the machine's.
#
#   scripts/make-sysroot.sh armel|armhf|arm64|bullseye-armhf|bullseye-arm64
#   scripts/make-sysroot.sh device-SUITE-ARCH     (SUITE bullseye or bookworm,
#                                                  ARCH armhf or arm64)
#
# The bullseye ones are the handheld port's (make port): the game is built
# against bullseye's C library (2.31) and its C++ library, so that it runs on
# a firmware as old as that. Bullseye has no sdl12-compat, only the original
# SDL 1.2 (same interface, same soname) to link against; bookworm's
# sdl12-compat is unpacked beside it (usr/lib/TRIPLET/sdl12-compat/) for the
# port to ship.
#
# The device ones are what the port counts on finding on a handheld, and
# what its test runs on: a userland of only libc6, libsdl2-2.0-0 and what
# they depend on.
#
# Made once; made again only when the package list below changes (the list
# it was made from is kept in build-sysroot/ARCH/.volley-sysroot). The
# toolchain files cmake/toolchain-ARCH.cmake build against it, and qemu-user
# runs the programs with it (qemu-arm -L build-sysroot/armel).
set -euo pipefail
cd "$(dirname "$0")/.."
ARCH=${1:-}
case "$ARCH" in
armel | armhf | arm64 | bullseye-armhf | bullseye-arm64) ;;
device-bullseye-armhf | device-bullseye-arm64 | device-bookworm-armhf | device-bookworm-arm64) ;;
*)
    echo "usage: scripts/make-sysroot.sh armel|armhf|arm64|bullseye-armhf|bullseye-arm64|device-SUITE-ARCH" >&2
    exit 2
    ;;
esac

# The machine's own Debian mirror.
MIRROR=$(awk '/^URIs:/ { print $2; exit }' /etc/apt/sources.list.d/debian.sources 2>/dev/null || true)
MIRROR=${MIRROR:-http://deb.debian.org/debian}

SUITE=bookworm
DEB_ARCH=$ARCH
SOURCES=()
# Unpacked with everything they depend on.
# libudev1: SDL2 loads it at run time to find joysticks, as on any Debian
# system with udev; without it SDL2 tries to load it again while events are
# pumped, and the dynamic loader's failure messages are heap allocations.
# libvorbis-dev, libxmp-dev: only scripts/music_cost.sh, measuring the
# music formats the game's own was chosen over.
PACKAGES="libc6-dev libstdc++-12-dev libsdl1.2-compat-dev libsdl-gfx1.2-dev libsdl-mixer1.2-dev
          libgtest-dev libbenchmark-dev libudev1 libvorbis-dev libxmp-dev"
# Unpacked alone: the pad suite needs SDL2's headers only (it loads SDL2's
# functions at run time), and libsdl2-dev's own dependencies (X11, Wayland,
# Mesa, PulseAudio headers) would double the sysroot.
HEADERS_ONLY="libsdl2-dev"
# Unpacked alone from bookworm (for the bullseye sysroots).
FROM_BOOKWORM=""
case "$ARCH" in
bullseye-*)
    SUITE=bullseye
    DEB_ARCH=${ARCH#bullseye-}
    # Bullseye's security suite is not served by every mirror: only its main.
    SOURCES=("deb $MIRROR bullseye main")
    PACKAGES="libc6-dev libstdc++-10-dev libsdl1.2-dev libsdl-gfx1.2-dev libsdl-mixer1.2-dev libudev1"
    HEADERS_ONLY=""
    FROM_BOOKWORM="libsdl1.2-compat"
    ;;
device-*)
    SUITE=${ARCH#device-}
    SUITE=${SUITE%-*}
    DEB_ARCH=${ARCH##*-}
    SOURCES=("deb $MIRROR $SUITE main")
    PACKAGES="libc6 libsdl2-2.0-0"
    HEADERS_ONLY=""
    ;;
esac

DIR=build-sysroot/$ARCH
STAMP=.volley-sysroot
WANT="owners and versions listed; suite $SUITE; packages $(echo $PACKAGES); without their dependencies $(echo $HEADERS_ONLY)"
[ -z "$FROM_BOOKWORM" ] || WANT="$WANT; from bookworm $FROM_BOOKWORM"
if [ -f "$DIR/$STAMP" ] && [ "$(cat "$DIR/$STAMP")" = "$WANT" ]; then
    exit 0
fi

echo "make-sysroot: making $DIR ($SUITE, $DEB_ARCH)"
rm -rf "$DIR" "$DIR.new"
mkdir -p build-sysroot
# The extract hook runs apt with mmdebstrap's own configuration, so it
# downloads the packages of ARCH from the same sources.
mmdebstrap --quiet --variant=extract --architectures="$DEB_ARCH" \
    --include="$(echo $PACKAGES | tr ' ' ',')" \
    --extract-hook='set -e
        # Which package each file came from, and its version (the port
        # ships their copyright; a cross-built package depends on them).
        for d in "$1"/var/cache/apt/archives/*.deb; do
            dpkg-deb -c "$d" | awk -v p="$(dpkg-deb -f "$d" Package)" -v v="$(dpkg-deb -f "$d" Version)" \
                "{ print p, \$6, v }"
        done >"$1/.volley-owners"
        cd "$1/tmp"
        for p in '"$HEADERS_ONLY"'; do
            APT_CONFIG="$MMDEBSTRAP_APT_CONFIG" apt-get download -qq "$p"
            dpkg-deb -x "$p"_*.deb "$1"
            rm "$p"_*.deb
        done' \
    "$SUITE" "$DIR.new" "${SOURCES[@]}"

# A package of another suite, downloaded by apt with a list of its own.
if [ -n "$FROM_BOOKWORM" ]; then
    APT_DIR=$(mktemp -d)
    trap 'rm -rf "$APT_DIR"' EXIT
    mkdir -p "$APT_DIR"/lists/partial "$APT_DIR"/archives/partial "$APT_DIR"/etc/preferences.d
    touch "$APT_DIR"/status
    echo "deb [arch=$DEB_ARCH signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] $MIRROR bookworm main" \
        >"$APT_DIR"/etc/sources.list
    APT_OPTS=(-o Dir::State::Lists="$APT_DIR"/lists -o Dir::State::status="$APT_DIR"/status
        -o Dir::Cache="$APT_DIR" -o Dir::Etc::SourceList="$APT_DIR"/etc/sources.list
        -o Dir::Etc::SourceParts=/nonexistent -o Dir::Etc::PreferencesParts="$APT_DIR"/etc/preferences.d
        -o APT::Architecture="$DEB_ARCH" -o APT::Architectures="$DEB_ARCH" -o APT::Sandbox::User=root)
    apt-get "${APT_OPTS[@]}" update -qq
    for p in $FROM_BOOKWORM; do
        (cd "$APT_DIR" && apt-get "${APT_OPTS[@]}" download -qq "$p")
        dpkg-deb -x "$APT_DIR/$p"_*.deb "$DIR.new"
        dpkg-deb -c "$APT_DIR/$p"_*.deb | awk -v p="$p" -v v="$(dpkg-deb -f "$APT_DIR/$p"_*.deb Version)" \
            '{ print p, $6, v }' >>"$DIR.new/.volley-owners"
    done
fi

# Absolute symbolic links (libm.so -> /lib/arm-linux-gnueabi/libm.so.6)
# would point into the machine's own root: make them relative to the sysroot.
find "$DIR.new" -path "$DIR.new/dev" -prune -o -type l -lname '/*' -print | while read -r link; do
    target=$(readlink "$link")
    rel=$(realpath -m --relative-to="$(dirname "$link")" "$DIR.new$target")
    ln -sfn "$rel" "$link"
done

echo "$WANT" >"$DIR.new/$STAMP"
mv "$DIR.new" "$DIR"
echo "make-sysroot: $DIR ready ($(du -sh "$DIR" | cut -f1))"
