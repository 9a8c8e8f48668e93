# SPDX-License-Identifier: MIT
# The Debian package, built from a fresh clone of the committed tree with the
# README's command (make package): it declares a package for every library
# the program needs, lintian finds no error in it, apt accepts it, and the
# game extracted from it (dpkg-deb -x) plays a shipped level from an
# unrelated directory without being told where its data is, and verifies the
# par runs packaged with the data. The same for the cross-built arm64 and
# armhf packages (make package ARCH=...), their game run under qemu-user
# with the bookworm sysroot they were built against.
source "$(dirname "$0")/lib.sh" "$@"

CLONE=$ART/clone
git clone -q "$REPO" "$CLONE" || fail "git clone $REPO"
echo "building $(git -C "$CLONE" log -1 --format='%h %s')"
[ -z "$(git -C "$REPO" status --porcelain --untracked-files=no)" ] ||
    echo "note: $REPO has uncommitted changes; the package is built from its last commit"
(cd "$CLONE" && make package) >"$ART/package.log" 2>&1 || {
    tail -n 30 "$ART/package.log"
    fail "make package in a fresh clone"
}
debs=("$CLONE"/volley_*_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "make package left no single volley_*.deb: ${debs[*]}"
DEB=${debs[0]}
pass "make package built $(basename "$DEB")"

ROOT=$ART/extracted
dpkg-deb -x "$DEB" "$ROOT" || fail "dpkg-deb -x"
PROGRAM=$ROOT/usr/games/volley
[ -x "$PROGRAM" ] || fail "no /usr/games/volley in the package"

# Every shared library the program loads comes from a package it depends on.
DEPENDS=$(dpkg-deb -f "$DEB" Depends)
echo "Depends: $DEPENDS"
NAMED=$(tr ',|' '\n\n' <<<"$DEPENDS" | awk '{ print $1 }')
for lib in $(objdump -p "$PROGRAM" | awk '$1 == "NEEDED" { print $2 }'); do
    owners=$(dpkg -S "*/$lib" 2>/dev/null | cut -d: -f1 | tr ',' '\n' | sed 's/^ *//' | sort -u)
    [ -n "$owners" ] || fail "no installed package holds $lib"
    named=
    for owner in $owners; do
        grep -Fxq "$owner" <<<"$NAMED" && named=$owner
    done
    [ -n "$named" ] || fail "$lib comes from $(echo $owners), none of which Depends names"
done
pass "Depends names the package of every library the program needs"
grep -Fxq libsdl1.2-compat-shim <<<"$NAMED" || fail "Depends does not name the SDL 1.2 compatibility library"

lintian --fail-on error "$DEB" >"$ART/lintian.txt" 2>&1 || {
    cat "$ART/lintian.txt"
    fail "lintian reports errors"
}
pass "lintian: no errors ($(grep -c '^W:' "$ART/lintian.txt") warnings, in lintian.txt)"
apt-get install --simulate "$DEB" >"$ART/apt.log" 2>&1 || {
    tail -n 20 "$ART/apt.log"
    fail "apt-get install --simulate $DEB"
}
pass "apt would install it with its dependencies"

check "the packaged desktop entry starts /usr/games/volley -m" \
    grep -qx 'Exec=/usr/games/volley -m' "$ROOT"/usr/share/applications/*.desktop

# The extracted game, from an unrelated directory, with no data directory
# named anywhere: it finds its data beside itself.
ELSEWHERE=$ART/elsewhere
mkdir -p "$ELSEWHERE"
printf 'failure\n' >"$ELSEWHERE/list"
GAME_CWD=$ELSEWHERE
GAME_ENV=(-u VOLLEY_DATA_DIR SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy)
VOLLEY=$PROGRAM
start_game -i list
expect_exit 0 40
expect_story "Level 0: $ROOT/usr/share/games/volley/failure" "Score 0 / 0"

# The par runs come with the package's data and play back from there.
PARS=("$ROOT"/usr/share/games/volley/par/level_*.replay)
[ -f "${PARS[0]}" ] || fail "no par run in the package"
start_game -v "${PARS[@]}"
expect_exit 0 120
[ "$(story | grep -c ': OK$')" -eq "${#PARS[@]}" ] || { story; fail "a packaged par run does not verify"; }
pass "the ${#PARS[@]} packaged par runs verify"

for arch in arm64 armhf; do
    case $arch in
    arm64) machine=aarch64 qemu=qemu-aarch64 triplet=aarch64-linux-gnu ;;
    armhf) machine=arm qemu=qemu-arm triplet=arm-linux-gnueabihf ;;
    esac
    (cd "$CLONE" && make package ARCH=$arch) >"$ART/package-$arch.log" 2>&1 || {
        tail -n 30 "$ART/package-$arch.log"
        fail "make package ARCH=$arch in a fresh clone"
    }
    deb=$(echo "$CLONE"/volley_*_"$arch".deb)
    [ -f "$deb" ] || fail "make package ARCH=$arch left no volley_*_$arch.deb"
    [ "$(dpkg-deb -f "$deb" Architecture)" = "$arch" ] || fail "$deb: Architecture $(dpkg-deb -f "$deb" Architecture)"
    root=$ART/extracted-$arch
    dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x $deb"
    program=$root/usr/games/volley
    "$triplet-objdump" -f "$program" | grep -q "architecture: $machine" || fail "$arch: the program is not $machine code"
    sysroot=$CLONE/build-sysroot/$arch
    depends=$(dpkg-deb -f "$deb" Depends)
    named=$(tr ',|' '\n\n' <<<"$depends" | awk '{ print $1 }')
    for lib in $(objdump -p "$program" | awk '$1 == "NEEDED" { print $2 }'); do
        owner=$(awk -v a="./lib/$triplet/$lib" -v b="./usr/lib/$triplet/$lib" '$2 == a || $2 == b { print $1; exit }' \
            "$sysroot/.volley-owners")
        case $lib in libm.so.* | libc.so.* | ld-linux*) owner=libc6 ;; esac
        [ -n "$owner" ] || fail "$arch: no package of the sysroot holds $lib"
        grep -Fxq "$owner" <<<"$named" || fail "$arch: $lib comes from $owner, which Depends ($depends) does not name"
    done
    pass "$arch: Depends names the package of every library the program needs: $depends"
    lintian --fail-on error "$deb" >"$ART/lintian-$arch.txt" 2>&1 || {
        cat "$ART/lintian-$arch.txt"
        fail "lintian reports errors in $deb"
    }
    pass "$arch: lintian: no errors ($(grep -c '^W:' "$ART/lintian-$arch.txt") warnings, in lintian-$arch.txt)"
    pars=("$root"/usr/share/games/volley/par/level_*.replay)
    (cd "$ELSEWHERE" && env -u VOLLEY_DATA_DIR SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
        timeout 600 "$qemu" -L "$sysroot" "$program" -v "${pars[@]}") >"$ART/verify-$arch.txt" 2>&1 ||
        fail "$arch: -v of the packaged par runs under $qemu ($ART/verify-$arch.txt)"
    [ "$(grep -c ': OK$' "$ART/verify-$arch.txt")" -eq "${#pars[@]}" ] || fail "$arch: a packaged par run does not verify"
    pass "$arch: the ${#pars[@]} packaged par runs verify under $qemu"
done
finish
