#!/bin/bash
# SPDX-License-Identifier: MIT
# Records the replay corpus again, on purpose: the good playability bot plays
# every shipped level through the real keys and each run is written to
# tests/replays/LEVEL.replay; the scripted runs of the rules' corners
# (tests/replays/levels/) are written beside them as corner_*.replay. Run it only after a deliberate change of play
# (named in its commit), and commit the new files with that change; then
# "make test" verifies them with "volley -v" as before.
#   BUILD  the build tree with the test suites (default: build-test)
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD:-$ROOT/build-test}
cmake --build "$BUILD" --target test_playability test_replay volley -j "$(nproc)" >/dev/null
cd "$ROOT"
SCRATCH=$(mktemp -d "${TMPDIR:-/tmp}/volley_replays.XXXXXX")
trap 'rm -rf "$SCRATCH"' EXIT
# The bots' own scores go to a scratch data home, never the player's.
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy VOLLEY_DATA_HOME="$SCRATCH/home" \
    VOLLEY_RECORD_REPLAYS="$ROOT/tests/replays" LSAN_OPTIONS="suppressions=$ROOT/tests/lsan.supp" \
    "$BUILD/tests/test_playability" --gtest_filter='Shipped/*' --gtest_brief=1
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy VOLLEY_DATA_HOME="$SCRATCH/home" \
    VOLLEY_RECORD_REPLAYS="$ROOT/tests/replays" LSAN_OPTIONS="suppressions=$ROOT/tests/lsan.supp" \
    "$BUILD/tests/test_replay" --gtest_filter='Replays.CornerCases*' --gtest_brief=1
SDL_VIDEODRIVER=dummy LSAN_OPTIONS="suppressions=$ROOT/tests/lsan.supp" VOLLEY_DATA_HOME="$SCRATCH/home" \
    "$BUILD/volley" -v tests/replays/*.replay
