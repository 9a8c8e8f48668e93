#!/bin/bash
# SPDX-License-Identifier: MIT
# Redraws the game's icon: tools/draw_icon draws the drone shape as SVG, and
# rsvg-convert (librsvg2-bin) makes the PNG sizes from it. The results are
# committed under packaging/icons/, so building and installing need neither.
#
# Usage: scripts/make_icons.sh [BUILD_DIR]   (default: build; draw_icon is built there)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD=${1:-build}
[ -d "$BUILD" ] || cmake -S . -B "$BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVOLLEY_TESTS=OFF >/dev/null
cmake --build "$BUILD" --target draw_icon >/dev/null
OUT=packaging/icons
"$BUILD/draw_icon" data/shapes/drone "$OUT/volley.svg"
for n in 16 24 32 48 64 128 256; do
    mkdir -p "$OUT/${n}x${n}"
    rsvg-convert -w "$n" -h "$n" "$OUT/volley.svg" -o "$OUT/${n}x${n}/volley.png"
done
echo "icons written to $OUT/"
