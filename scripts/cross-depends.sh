#!/bin/bash
# SPDX-License-Identifier: MIT
# The Depends of a cross-built Debian package (make package ARCH=...), read
# from the program and the sysroot it was built against, for
# dpkg-shlibdeps, which knows only the machine's own installed packages:
# libc6 at least at the newest glibc version the program needs, and for
# every other library it needs the sysroot's package that holds it, at
# least at that package's upstream version. The SDL 1.2 library is left to
# packaging/install.cmake, which names its two providers.
#
#   scripts/cross-depends.sh PROGRAM SYSROOT TRIPLET
set -euo pipefail
PROGRAM=$1 SYSROOT=$2 TRIPLET=$3
OWNERS=$SYSROOT/.volley-owners
[ -f "$OWNERS" ] || { echo "cross-depends: no $OWNERS (scripts/make-sysroot.sh lists it)" >&2; exit 1; }
glibc=$(objdump -T "$PROGRAM" | grep -o 'GLIBC_[0-9.]*' | sort -uV | tail -1)
depends=("libc6 (>= ${glibc#GLIBC_})")
for lib in $(objdump -p "$PROGRAM" | awk '$1 == "NEEDED" { print $2 }'); do
    case $lib in
    libc.so.* | libm.so.* | libdl.so.* | libpthread.so.* | librt.so.* | ld-linux*.so.* | libSDL-1.2.so.0) continue ;;
    esac
    entry=$(awk -v a="./lib/$TRIPLET/$lib" -v b="./usr/lib/$TRIPLET/$lib" '$2 == a || $2 == b { print $1, $3; exit }' "$OWNERS")
    [ -n "$entry" ] || { echo "cross-depends: no package of $SYSROOT holds $lib" >&2; exit 1; }
    read -r package version <<<"$entry"
    # The upstream version: no epoch's loss, no Debian revision or rebuild.
    upstream=${version%-*}
    depends+=("$package (>= $upstream)")
done
(IFS=,; echo "${depends[*]}" | sed 's/,/, /g')
