#!/bin/bash
# SPDX-License-Identifier: MIT
# Installs the Debian packages of one set and does nothing when they are all
# present:
#   play  what building and playing need: the tool chain and the SDL 1.2
#         libraries with their headers (make build, make play, make install)
#   test  play's, and everything the tests, the browser build, the ARM builds
#         and the package need, with the browser test's npm packages
#         (tests/web, pinned by its lock file)
# Usage: scripts/install-deps.sh play|test
set -e
# sox, vorbis-tools, libvorbis-dev, libxmp-dev: scripts/record_music.sh and
# scripts/music_cost.sh (the recordings' checks, the formats compared).
# libx11-dev: with Xlib's header SDL's own names its X11 driver, and the
# game then ends at once, with its one line, when the X server goes away.
PLAY="build-essential cmake pkg-config libsdl1.2-compat-dev libsdl-gfx1.2-dev libsdl-mixer1.2-dev libx11-dev"
TEST="libgtest-dev libgmock-dev libbenchmark-dev xvfb xdotool imagemagick x11-utils x11-apps
      valgrind clang libclang-rt-14-dev openbox libsdl2-dev emscripten chromium nodejs python3
      dpkg-dev lintian desktop-file-utils appstream man-db groff librsvg2-bin git
      clang-format clang-tidy g++-arm-linux-gnueabi g++-arm-linux-gnueabihf g++-aarch64-linux-gnu qemu-user
      mmdebstrap patchelf zip unzip sox vorbis-tools libvorbis-dev libxmp-dev"
case "${1:-}" in
  play) PKGS="$PLAY" ;;
  test) PKGS="$PLAY $TEST" ;;
  *) echo "usage: $0 play|test" >&2; exit 2 ;;
esac
missing=""
for p in $PKGS; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
# npm comes with some builds of nodejs; Debian's own is a package of its own.
[ "$1" = test ] && ! command -v npm >/dev/null && missing="$missing npm"
if [ -n "$missing" ]; then
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO=sudo
  echo "Installing:$missing"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $missing >/dev/null
fi
[ "$1" = test ] || exit 0

# puppeteer-core drives Debian's Chromium; it downloads no browser of its own.
WEB_TEST=$(cd "$(dirname "$0")/../tests/web" && pwd)
if [ ! -f "$WEB_TEST/node_modules/.package-lock.json" ] ||
   [ "$WEB_TEST/package-lock.json" -nt "$WEB_TEST/node_modules/.package-lock.json" ]; then
  echo "Installing the browser test's npm packages (tests/web)"
  (cd "$WEB_TEST" && npm ci --no-audit --no-fund --loglevel=error)
fi
