#!/bin/bash
# SPDX-License-Identifier: MIT
# clang-tidy with the project's .clang-tidy over every source of the game and
# the tools (src/, tools/) that the build compiles, their headers with them.
#   bash scripts/lint.sh BUILD-DIR   (a configured build: compile_commands.json)
#   LINT_JOBS  parallel clang-tidy runs (default: number of processors)
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(realpath "${1:?usage: bash scripts/lint.sh BUILD-DIR}")
JOBS=${LINT_JOBS:-$(nproc)}
[ -f "$BUILD/compile_commands.json" ] || { echo "no $BUILD/compile_commands.json: configure the build first"; exit 1; }

# Each source once, as the build compiles it.
mapfile -t FILES < <(python3 - "$BUILD/compile_commands.json" "$ROOT" <<'PY'
import json, os, sys
root = os.path.realpath(sys.argv[2])
files = {os.path.realpath(os.path.join(e['directory'], e['file'])) for e in json.load(open(sys.argv[1]))}
for f in sorted(files):
    rel = os.path.relpath(f, root)
    if rel.startswith(('src/', 'tools/')):
        print(f)
PY
)
[ ${#FILES[@]} -gt 0 ] || { echo "no sources of src/ or tools/ in $BUILD/compile_commands.json"; exit 1; }

LOG=$BUILD/lint.log
t0=$(date +%s)
# clang-tidy's "N warnings generated" counts the system headers' warnings it
# then hides: only the findings are kept.
status=0
printf '%s\n' "${FILES[@]}" | xargs -P "$JOBS" -n 1 clang-tidy -quiet -p "$BUILD" >"$LOG" 2>&1 || status=$?
if [ $status -ne 0 ]; then
    grep -v -E '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$' "$LOG"
    echo "lint: clang-tidy found problems in the sources above (whole output: $LOG)"
    exit 1
fi
echo "lint: ${#FILES[@]} files clean in $(($(date +%s) - t0)) s"
