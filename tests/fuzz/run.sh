#!/bin/bash
# SPDX-License-Identifier: MIT
# Builds the data file readers for libFuzzer with clang and fuzzes each one
# for a short, bounded time. Fails when a target crashes, leaks or hangs.
#   bash tests/fuzz/run.sh                 build, then fuzz every target
#   bash tests/fuzz/run.sh --build         build only
#   bash tests/fuzz/run.sh --no-build T..  fuzz targets T.. already built
# (ctest runs the last two: the build once, the targets beside other tests.)
#   FUZZ_TIME  seconds per target (default 20)
#   FUZZ_JOBS  parallel build jobs (default: number of processors)
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/../.." && pwd)
BUILD=${FUZZ_BUILD_DIR:-$ROOT/build-fuzz}
TIME=${FUZZ_TIME:-20}
JOBS=${FUZZ_JOBS:-$(nproc)}
ALL_TARGETS="figure transform level level_list best_scores replay"

build=1 fuzz=1
case "${1:-}" in
--build) fuzz=0; shift ;;
--no-build) build=0; shift ;;
esac
TARGETS=${*:-$ALL_TARGETS}

if [ $build -eq 1 ]; then
    cmake -S "$ROOT/tests/fuzz" -B "$BUILD" -DCMAKE_CXX_COMPILER=clang++ >/dev/null
    cmake --build "$BUILD" -j "$JOBS" --target $(for t in $ALL_TARGETS; do printf 'fuzz_%s ' "$t"; done)
fi
[ $fuzz -eq 1 ] || exit 0
for t in $TARGETS; do
    [ -x "$BUILD/fuzz_$t" ] || { echo "FAIL: no $BUILD/fuzz_$t: build it with bash tests/fuzz/run.sh --build"; exit 1; }
done

# Level files name sprite files relative to the working directory: fuzz from
# a scratch directory that holds the small sprite file the seeds refer to.
WORK=$(mktemp -d "${TMPDIR:-/tmp}/volley_fuzz.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
# Nothing here may touch the player's own best scores.
export VOLLEY_DATA_HOME="$WORK/data_home"
cp "$ROOT/tests/fuzz/s.fig" "$WORK/"
mkdir -p "$BUILD/artifacts"

status=0
for t in $TARGETS; do
    mkdir -p "$WORK/corpus_$t"
    echo "fuzzing $t for ${TIME}s"
    if ! (cd "$WORK" && "$BUILD/fuzz_$t" "$WORK/corpus_$t" "$ROOT/tests/fuzz/corpus/$t" \
            -max_total_time="$TIME" -rss_limit_mb=1024 -max_len=4096 -timeout=10 \
            -close_fd_mask=1 -print_final_stats=1 \
            -artifact_prefix="$BUILD/artifacts/${t}-" </dev/null >"$WORK/$t.log" 2>&1); then
        echo "FAIL: fuzz_$t found a problem (input saved under $BUILD/artifacts/):"
        grep -E "ERROR|SUMMARY|runtime error|Test unit written" "$WORK/$t.log" | head -20 || tail -30 "$WORK/$t.log"
        status=1
    else
        grep -E "stat::number_of_executed_units|Done [0-9]+ runs" "$WORK/$t.log" | tail -1 || true
    fi
done
exit $status
