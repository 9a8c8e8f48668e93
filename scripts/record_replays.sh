#!/bin/bash
# SPDX-License-Identifier: MIT
# Records the kept runs again, on purpose, and measures the levels with them:
#   data/par/LEVEL.replay      the good playability bot winning each level in
#                              data/ through the real keys (the par runs, shipped)
#   tests/replays/corner_*.replay  the scripted runs of the rules' corners
#                              (tests/replays/levels/)
#   tests/replays/verify_output.txt  what "volley -v" prints for them all
#   docs/levels/*.svg, docs/levels.md's level table and
#                              curves, from the same run of the bots
#                              (scripts/level_curves.py)
# Run it only after a deliberate change of play (a level, a rule, the
# sprites; named in its commit) and commit the new files with that change;
# "make test" then verifies them with "volley -v". About a minute with the
# sanitizer build for today's levels, plus a few seconds a level.
#   BUILD  the build tree with the test suites (default: build-test)
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${BUILD:-$ROOT/build-test}
cmake --build "$BUILD" --target test_playability test_replay check_levels volley -j 2 >/dev/null
cd "$ROOT"
SCRATCH=$(mktemp -d "${TMPDIR:-/tmp}/volley_replays.XXXXXX")
trap 'rm -rf "$SCRATCH"' EXIT
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy LSAN_OPTIONS="suppressions=$ROOT/tests/lsan.supp"
# The bots' own scores go to a scratch data home, never the player's.
export VOLLEY_DATA_HOME="$SCRATCH/home"

# A level taken out of data/ takes its par run with it.
rm -f data/par/*.replay
mkdir -p data/par
status=0
VOLLEY_RECORD_REPLAYS="$ROOT/data/par" "$BUILD/tests/test_playability" --gtest_filter='Shipped/*' \
    --gtest_brief=1 --gtest_output="json:$SCRATCH/bots.json" || status=$?
VOLLEY_RECORD_REPLAYS="$ROOT/tests/replays" "$BUILD/tests/test_replay" --gtest_filter='Replays.CornerCases*' \
    --gtest_brief=1 || status=$?
python3 scripts/level_curves.py --build "$BUILD" --scores "$SCRATCH/bots.json" || status=$?
# What the new runs verify to is what the verify_output test expects.
"$BUILD/volley" -v data/par/*.replay tests/replays/*.replay | tee tests/replays/verify_output.txt || status=$?
for level in data/level_*; do
    [ -f "data/par/${level#data/}.replay" ] || { echo "record_replays: no par run of $level" >&2; status=1; }
done
exit $status
