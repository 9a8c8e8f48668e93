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
# The web app's maskable icon: a launcher crops it to its own shape (at
# most to the middle circle of 80% of its width), so the background fills
# the square and the drawing is shrunk into that circle.
sed -e 's|<rect x="4" y="4" width="248" height="248" rx="36" fill="#000000"/>|<rect width="256" height="256" fill="#000000"/><g transform="translate(128 128) scale(0.74) translate(-128 -128)">|' \
    -e 's|</svg>|</g></svg>|' "$OUT/volley.svg" > "$OUT/volley-maskable.svg"
grep -q 'scale(0.74)' "$OUT/volley-maskable.svg" || { echo "make_icons.sh: the icon's background changed; update the maskable icon's sed"; exit 1; }
mkdir -p "$OUT/maskable"
rsvg-convert -w 512 -h 512 "$OUT/volley-maskable.svg" -o "$OUT/maskable/volley.png"
# The home-screen icon of iPhones and iPads (the page's apple-touch-icon):
# 180 x 180 and opaque, since the system rounds the corners itself, so the
# full square of the maskable drawing.
mkdir -p "$OUT/apple-touch"
rsvg-convert -w 180 -h 180 "$OUT/volley-maskable.svg" -o "$OUT/apple-touch/volley.png"
rm "$OUT/volley-maskable.svg"
echo "icons written to $OUT/"
