#!/bin/bash
# SPDX-License-Identifier: MIT
# make port: volley.zip, the game as a PortMaster port for the ARM handhelds.
#
#   Volley.sh          the launch script (packaging/port/Volley.sh)
#   port.json, gameinfo.xml, README.md, volley.png
#   volley/            the port folder: volley.aarch64, volley.armhf, data/,
#                      libs.aarch64/, libs.armhf/, the licences
#
# Each binary is built against a bullseye sysroot (glibc 2.31; see
# cmake/toolchain-bullseye.cmake) with the C++ runtime linked in. Its
# libraries are the ones it loads beyond what a firmware has: the C
# library's own, SDL2 and every library found in both a bullseye and a
# bookworm userland of only libc6 and libsdl2-2.0-0 (the device roots of
# scripts/make-sysroot.sh). The SDL 1.2 layer is bookworm's sdl12-compat
# (bullseye has none), its loader functions rebound to their old versions
# by scripts/port/rebind_dl.py so that it loads on glibc 2.31.
#
#   scripts/make-port.sh [--document] [OUTPUT.zip]   (default: volley.zip here)
# --document also writes what it measured (the zip's size, what the binaries
# need, its own time and which sysroots it had to make) into docs/building.md.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
DOCUMENT=""
if [ "${1:-}" = --document ]; then
    DOCUMENT=docs/building.md
    shift
fi
OUT=$(realpath -m "${1:-volley.zip}")
STARTED=$SECONDS
MADE=()
JOBS=${JOBS:-$(nproc)}
# As in scripts/test-arm.sh: ccache's rewritten search list breaks the sysroot.
unset CCACHE_BASEDIR CMAKE_CXX_COMPILER_LAUNCHER CMAKE_C_COMPILER_LAUNCHER

STAGE=build-port/stage
rm -rf "$STAGE"
mkdir -p "$STAGE/volley/licenses"

# The C library's own, and SDL2: on every firmware the port runs on.
from_c_library() {
    case $1 in
    libc.so.* | libm.so.* | libdl.so.* | libpthread.so.* | librt.so.* | ld-linux*.so.*) return 0 ;;
    esac
    return 1
}
# Libraries a firmware has, newer than bullseye's, that a bare userland may
# lack; the launch script uses these copies only where the device has none,
# so that its own (which its graphics drivers may need) stay in use.
FALLBACK="libstdc++.so.6 libudev.so.1"

find_in() { # ROOT TRIPLET SONAME: its path in ROOT, if there
    local d
    for d in lib/$2 usr/lib/$2 lib usr/lib; do
        if [ -e "$1/$d/$3" ]; then
            echo "$1/$d/$3"
            return 0
        fi
    done
    return 1
}

needed() { objdump -p "$1" | awk '$1 == "NEEDED" { print $2 }'; }

for ARCH in aarch64 armhf; do
    case $ARCH in
    aarch64) DEB=arm64 TRIPLET=aarch64-linux-gnu ;;
    armhf) DEB=armhf TRIPLET=arm-linux-gnueabihf ;;
    esac
    for s in bullseye-$DEB device-bullseye-$DEB device-bookworm-$DEB; do
        [ -f "build-sysroot/$s/.volley-sysroot" ] || MADE+=("$s")
        bash scripts/make-sysroot.sh "$s"
    done
    SYSROOT=build-sysroot/bullseye-$DEB
    DEVICES="build-sysroot/device-bullseye-$DEB build-sysroot/device-bookworm-$DEB"
    BUILD=build-port/$ARCH
    cmake -S . -B "$BUILD" -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-bullseye-"$DEB".cmake \
        -DCMAKE_BUILD_TYPE=Release -DVOLLEY_TESTS=OFF -DVOLLEY_BENCH=OFF -DVOLLEY_WERROR=ON >/dev/null
    cmake --build "$BUILD" -j "$JOBS" --target volley
    "$TRIPLET"-strip -o "$STAGE/volley/volley.$ARCH" "$BUILD/volley"

    LIBS=$STAGE/volley/libs.$ARCH
    mkdir -p "$LIBS/fallback"
    declare -A seen=()
    queue=($(needed "$BUILD/volley") $FALLBACK)
    while [ ${#queue[@]} -gt 0 ]; do
        lib=${queue[0]}
        queue=("${queue[@]:1}")
        [ -z "${seen[$lib]:-}" ] || continue
        seen[$lib]=1
        from_c_library "$lib" && continue
        [ "$lib" = libSDL2-2.0.so.0 ] && continue
        everywhere=1
        for d in $DEVICES; do find_in "$d" "$TRIPLET" "$lib" >/dev/null || everywhere=""; done
        [ -n "$everywhere" ] && continue
        if [ "$lib" = libSDL-1.2.so.0 ]; then
            path=$SYSROOT/usr/lib/$TRIPLET/sdl12-compat/libSDL-1.2.so.0
        else
            path=$(find_in "$SYSROOT" "$TRIPLET" "$lib") || {
                echo "make-port: $lib ($ARCH) is in no package of the sysroot" >&2
                exit 1
            }
        fi
        dest=$LIBS
        [[ " $FALLBACK " == *" $lib "* ]] && dest=$LIBS/fallback
        cp -L "$path" "$dest/$lib"
        chmod 644 "$dest/$lib"
        # The licence of the package it came from.
        real=/$(realpath --relative-to="$SYSROOT" "$(realpath "$path")")
        owner=$(awk -v f=".$real" '$2 == f { print $1; exit }' "$SYSROOT/.volley-owners")
        [ -n "$owner" ] || { echo "make-port: no package owns $real ($ARCH)" >&2; exit 1; }
        cp "$SYSROOT/usr/share/doc/$owner/copyright" "$STAGE/volley/licenses/$owner.copyright" 2>/dev/null ||
            cp "$SYSROOT/usr/share/doc/${owner%-*}/copyright" "$STAGE/volley/licenses/$owner.copyright"
        queue+=($(needed "$path"))
    done
    unset seen
    python3 scripts/port/rebind_dl.py "$LIBS/libSDL-1.2.so.0" GLIBC_2.31
    # On glibc 2.31 the loader's functions are libdl's, which must be loaded.
    needed "$LIBS/libSDL-1.2.so.0" | grep -qx libdl.so.2 || patchelf --add-needed libdl.so.2 "$LIBS/libSDL-1.2.so.0"
done

cp -r data "$STAGE/volley/data"
cp LICENSE "$STAGE/volley/LICENSE"
cp packaging/port/Volley.sh "$STAGE/Volley.sh"
chmod 755 "$STAGE/Volley.sh" "$STAGE"/volley/volley.*
VERSION=$(sed -n 's/^project(volley VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
sed "s/@VERSION@/$VERSION/" packaging/port/port.json.in >"$STAGE/port.json"
cp packaging/port/gameinfo.xml "$STAGE/gameinfo.xml"

# The screenshot: a level in play, by the level pictures' tool, doubled to a
# handheld's 640 x 480.
cmake -S . -B build-port/host -DCMAKE_BUILD_TYPE=Release -DVOLLEY_TESTS=OFF -DVOLLEY_BENCH=OFF >/dev/null
cmake --build build-port/host -j "$JOBS" --target level_shots
SHOTS=$(mktemp -d)
trap 'rm -rf "$SHOTS"' EXIT
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy build-port/host/level_shots data/level_1_scouts "$SHOTS/shot" 600 >/dev/null
convert "$SHOTS/shot-600.bmp" -filter point -resize 200% "$STAGE/screenshot.png"

# The port's README, with what the binaries need, read from them.
{
    sed '/<!-- needs -->/q' packaging/port/README.md
    for ARCH in aarch64 armhf; do
        bin=$STAGE/volley/volley.$ARCH
        newest=$(objdump -T "$bin" "$STAGE"/volley/libs.$ARCH/*.so* "$STAGE"/volley/libs.$ARCH/fallback/*.so* |
            grep -o 'GLIBC_[0-9.]*' | sort -uV | tail -1)
        echo "- \`volley.$ARCH\`: newest glibc symbol version $(objdump -T "$bin" | grep -o 'GLIBC_[0-9.]*' | sort -uV | tail -1)" \
            "($newest with its libraries); NEEDED: $(needed "$bin" | sed 's/.*/`&`/' | paste -sd, | sed 's/,/, /g')"
        echo "- \`libs.$ARCH/\`: $(cd "$STAGE/volley/libs.$ARCH" && ls *.so* | sed 's/.*/`&`/' | paste -sd, | sed 's/,/, /g');" \
            "used only where the device has none: $(cd "$STAGE/volley/libs.$ARCH/fallback" && ls | sed 's/.*/`&`/' | paste -sd, | sed 's/,/, /g')"
    done
    sed -n '/<!-- needs end -->/,$p' packaging/port/README.md
} >"$STAGE/README.md"

rm -f "$OUT"
(cd "$STAGE" && TZ=UTC zip -q -r -9 -X "$OUT" Volley.sh port.json README.md gameinfo.xml screenshot.png volley)
SIZE=$(stat -c %s "$OUT")
echo "make-port: $(realpath --relative-to="$ROOT" "$OUT" 2>/dev/null || echo "$OUT"), $SIZE bytes"
if [ -n "$DOCUMENT" ]; then
    BLOCK=$STAGE/figures.md
    {
        echo "<!-- port-figures begin: written by scripts/make-port.sh --document -->"
        echo "- \`volley.zip\`: $SIZE bytes; \`libs.aarch64/\` $(du -sb "$STAGE/volley/libs.aarch64" | cut -f1) bytes" \
            "and \`libs.armhf/\` $(du -sb "$STAGE/volley/libs.armhf" | cut -f1) bytes unpacked"
        sed -n '/<!-- needs -->/,/<!-- needs end -->/p' "$STAGE/README.md" | grep '^- '
        echo "- this run of \`make port\` took $((SECONDS - STARTED)) s with JOBS=$JOBS, making" \
            "$([ ${#MADE[@]} -eq 0 ] && echo "no sysroot" || echo "the sysroots ${MADE[*]}")" \
            "and $([ -f "$ROOT/build-port/.built-before" ] && echo "with" || echo "without") earlier builds in build-port/"
        echo "<!-- port-figures end -->"
    } >"$BLOCK"
    python3 - "$DOCUMENT" "$BLOCK" <<'PY'
import re, sys
doc, block = sys.argv[1], open(sys.argv[2]).read()
text = open(doc).read()
pattern = re.compile(r"<!-- port-figures begin.*?<!-- port-figures end -->\n", re.S)
if not pattern.search(text):
    sys.exit(f"make-port: no port-figures markers in {doc}")
open(doc, "w").write(pattern.sub(lambda _: block, text))
PY
    echo "make-port: figures written into $DOCUMENT"
fi
touch "$ROOT/build-port/.built-before"
