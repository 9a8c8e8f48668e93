#!/bin/bash
# Installs the Debian packages that building, playing and testing need.
# Does nothing when they are all present.
set -e
PKGS="build-essential cmake pkg-config libsdl1.2-compat-dev libsdl-gfx1.2-dev libsdl-mixer1.2-dev
      libgtest-dev libgmock-dev libbenchmark-dev xvfb xdotool imagemagick x11-utils x11-apps
      valgrind clang libclang-rt-14-dev openbox libsdl2-dev
      dpkg-dev lintian desktop-file-utils appstream man-db groff librsvg2-bin git"
missing=""
for p in $PKGS; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO=sudo
echo "Installing:$missing"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq $missing >/dev/null
