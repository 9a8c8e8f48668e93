#!/bin/bash
# SPDX-License-Identifier: MIT
# The unit suites built for ARM and run under qemu-user, as `make test-arm`
# (and so `make test`) does: for each architecture the sysroot
# (scripts/make-sysroot.sh, made once), a Debug build in build-ARCH with the
# toolchain file cmake/toolchain-ARCH.cmake, and ctest in it. The toolchain
# file names qemu with the sysroot (qemu-arm -L build-sysroot/armel) as the
# emulator, so the test discovery and every test run through it; no binfmt
# registration is needed. The suites get the same environment as on x86-64
# (tests/CMakeLists.txt): SDL's dummy drivers, VOLLEY_SOURCE_DIR and a
# private VOLLEY_DATA_HOME.
#
#   scripts/test-arm.sh [ARCH...]      (default: armel arm64, then the port)
#
# Without ARCH it also tests the handheld port (tests/port/test_port.sh:
# volley.zip on bullseye and bookworm userlands for arm64 and armhf), with
# its artifacts in build-port/test/.
#
# No sanitizers: GCC's AddressSanitizer has no armel port, and under
# qemu-user its shadow memory does not map for either architecture.
set -euo pipefail
cd "$(dirname "$0")/.."
ARCHS=${*:-armel arm64}
# With ccache's base directory set, the compiler's own search list reaches
# CMake rewritten, the sysroot's include folder is no longer known as the
# compiler's, and naming it again mixes two sets of glibc headers (arm64 fails).
unset CCACHE_BASEDIR CMAKE_CXX_COMPILER_LAUNCHER CMAKE_C_COMPILER_LAUNCHER
JOBS=${JOBS:-$(nproc)}
for arch in $ARCHS; do
    bash scripts/make-sysroot.sh "$arch"
    cmake -S . -B "build-$arch" -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-"$arch".cmake \
        -DCMAKE_BUILD_TYPE=Debug -DVOLLEY_WERROR=ON -DVOLLEY_BENCH=OFF >/dev/null
    cmake --build "build-$arch" -j "$JOBS"
done
# The death tests that GoogleTest runs in its "threadsafe" style (the stop
# signals and the watchdog, whose threads rule out a plain fork, and SDL that
# cannot start) run a fresh copy of the suite with execv: under qemu-user
# without binfmt registration the kernel cannot start an ARM program, so the
# copy never starts. They run on x86-64 only.
REEXEC='^(MainDisplay\.SdlThatCannotStart|StopSignals\.|StopWatchdog\.|Signals/StopSignal\.|Loops/StopLoop\.)'
for arch in $ARCHS; do
    echo "test-arm: $arch unit suites under $(grep -m1 '^VOLLEY_QEMU:' "build-$arch/CMakeCache.txt" | cut -d= -f2)"
    echo "test-arm: not run under qemu-user (they start the suite again with execv): $REEXEC"
    (cd "build-$arch" && ctest --output-on-failure -j "$JOBS" -L arm -E "$REEXEC")
done
if [ $# -eq 0 ]; then
    echo "test-arm: the handheld port on bullseye and bookworm userlands"
    JOBS=$JOBS bash tests/port/test_port.sh build-port/test
fi
