#!/bin/bash
# SPDX-License-Identifier: MIT
# The browser build is reproducible: the same tree built twice, in two
# places, gives byte-identical volley.js, volley.wasm, volley.data and
# service worker (so the same offline cache name: returning players download
# nothing again), and a change to one data file gives another cache name.
#
#   bash tests/web/reproducible.sh ARTIFACTS-DIR      (JOBS=N: build jobs, 4 unless told)
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: bash $0 ARTIFACTS-DIR"; exit 2; }
REPO=$(cd "$(dirname "$0")/../.." && pwd)
WORK=$(realpath -m "$1")/reproducible
rm -rf "$WORK"
mkdir -p "$WORK"
export NODE_PATH=/usr/share/nodejs
checks=0
ok() { checks=$((checks + 1)); echo "ok: $*"; }
fail() { echo "FAIL: $*"; exit 1; }

# What the browser build reads of the tree.
copy_tree() {
    mkdir -p "$1/packaging"
    cp -r "$REPO/CMakeLists.txt" "$REPO/cmake" "$REPO/web" "$REPO/src" "$REPO/tools" "$REPO/data" "$1/"
    cp -r "$REPO/packaging/icons" "$1/packaging/"
}
build() {
    emcmake cmake -S "$1" -B "$1/build-web" -DCMAKE_BUILD_TYPE=Release -DVOLLEY_WERROR=ON >"$1.configure.log" 2>&1 ||
        fail "configuring $1: see $1.configure.log"
    cmake --build "$1/build-web" -j "${JOBS:-4}" >"$1.build.log" 2>&1 || fail "building $1: see $1.build.log"
}
cache_name() { grep -o "volley-[0-9a-f]\{16\}" "$1/build-web/sw.js"; }

copy_tree "$WORK/one"
copy_tree "$WORK/two"
build "$WORK/one"
build "$WORK/two"
for f in volley.js volley.wasm volley.data sw.js index.html; do
    cmp "$WORK/one/build-web/$f" "$WORK/two/build-web/$f" || fail "$f differs between two builds of the same tree"
done
ok "two builds of the same tree: volley.js, volley.wasm, volley.data, sw.js and index.html byte for byte the same"
name=$(cache_name "$WORK/one")
[ "$name" = "$(cache_name "$WORK/two")" ] || fail "the cache names differ"
ok "the same cache name: $name"

# One level changed by a line, and make web run again as a developer would.
echo "# one more line" >> "$WORK/two/data/level_1_scouts"
cmake --build "$WORK/two/build-web" -j "${JOBS:-4}" >"$WORK/two.rebuild.log" 2>&1 || fail "rebuilding: see $WORK/two.rebuild.log"
cmp -s "$WORK/one/build-web/volley.data" "$WORK/two/build-web/volley.data" && fail "volley.data did not change with the data"
changed=$(cache_name "$WORK/two")
[ -n "$changed" ] && [ "$changed" != "$name" ] || fail "a changed data file kept the cache name $name"
ok "a changed data file: volley.data changed and the cache is $changed"
echo "PASS: $checks checks"
rm -rf "$WORK/one" "$WORK/two"
