#!/bin/bash
# SPDX-License-Identifier: MIT
# Makes the sysroot of an ARM cross build: Debian's libraries and headers
# for ARCH (the C and C++ runtimes, SDL 1.2 through sdl12-compat with the
# SDL2 it loads, SDL_gfx, SDL_mixer, GoogleTest, Google Benchmark), unpacked
# by mmdebstrap into build-sysroot/ARCH/ from the machine's apt sources. No
# multiarch: the registry's armel packages lag behind the machine's own, and
# its SDL_mixer development package cannot stand beside the machine's.
#
#   scripts/make-sysroot.sh armel|arm64
#
# Made once; made again only when the package list below changes (the list
# it was made from is kept in build-sysroot/ARCH/.volley-sysroot). The
# toolchain files cmake/toolchain-ARCH.cmake build against it, and qemu-user
# runs the programs with it (qemu-arm -L build-sysroot/armel).
set -euo pipefail
cd "$(dirname "$0")/.."
ARCH=${1:-}
case "$ARCH" in
armel | arm64) ;;
*)
    echo "usage: scripts/make-sysroot.sh armel|arm64" >&2
    exit 2
    ;;
esac

SUITE=bookworm
# Unpacked with everything they depend on.
# libudev1: SDL2 loads it at run time to find joysticks, as on any Debian
# system with udev; without it SDL2 tries to load it again while events are
# pumped, and the dynamic loader's failure messages are heap allocations.
PACKAGES="libc6-dev libstdc++-12-dev libsdl1.2-compat-dev libsdl-gfx1.2-dev libsdl-mixer1.2-dev
          libgtest-dev libbenchmark-dev libudev1"
# Unpacked alone: the pad suite needs SDL2's headers only (it loads SDL2's
# functions at run time), and libsdl2-dev's own dependencies (X11, Wayland,
# Mesa, PulseAudio headers) would double the sysroot.
HEADERS_ONLY="libsdl2-dev"

DIR=build-sysroot/$ARCH
STAMP=.volley-sysroot
WANT="suite $SUITE; packages $(echo $PACKAGES); without their dependencies $(echo $HEADERS_ONLY)"
if [ -f "$DIR/$STAMP" ] && [ "$(cat "$DIR/$STAMP")" = "$WANT" ]; then
    exit 0
fi

echo "make-sysroot: making $DIR ($SUITE, $ARCH)"
rm -rf "$DIR" "$DIR.new"
mkdir -p build-sysroot
# The extract hook runs apt with mmdebstrap's own configuration, so it
# downloads the packages of ARCH from the same sources.
mmdebstrap --quiet --variant=extract --architectures="$ARCH" \
    --include="$(echo $PACKAGES | tr ' ' ',')" \
    --extract-hook='set -e; cd "$1/tmp"
        for p in '"$HEADERS_ONLY"'; do
            APT_CONFIG="$MMDEBSTRAP_APT_CONFIG" apt-get download -qq "$p"
            dpkg-deb -x "$p"_*.deb "$1"
            rm "$p"_*.deb
        done' \
    "$SUITE" "$DIR.new"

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
