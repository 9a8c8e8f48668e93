#!/bin/bash
# SPDX-License-Identifier: MIT
# The busiest shipped level, its first 44 seconds (the level's length), in
# headless Chromium emulating a phone held in landscape, as it is and with the page's processor slowed
# 4 times (twice), by tests/web/measure.mjs; the figures go into
# docs/performance.md and docs/web.md between their phone-speed markers.
#
#   scripts/phone_speed.sh [BUILD_WEB]      (default build-web, after make web)
#
# The frames lost on a loaded machine are timers that fired late, so the
# machine's load average goes under the table.
set -euo pipefail
cd "$(dirname "$0")/.."
WEB=${1:-build-web}
[ -f "$WEB/volley.wasm" ] || { echo "phone_speed: no web build in $WEB (make web)" >&2; exit 2; }
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT

node tests/web/measure.mjs "$WEB" --phone --seconds 44 >"$OUT/1"
node tests/web/measure.mjs "$WEB" --phone --seconds 44 --throttle 4 >"$OUT/2"
node tests/web/measure.mjs "$WEB" --phone --seconds 44 --throttle 4 >"$OUT/3"
cat "$OUT/1" "$OUT/2" "$OUT/3"

python3 - "$OUT" <<'PY' >"$OUT/table"
import re, sys
out = sys.argv[1]
names = ['not slowed', 'slowed 4 times', 'again']
rows, loads = [], []
for i, name in enumerate(names, 1):
    text = open(f'{out}/{i}').read()
    run = re.search(r'run: .*?, (\d+) frames.*load average ([\d.]+)', text)
    lit = re.search(r'first lit picture: (\S+ \S+) after', text)
    fps = re.search(r'median ([\d.]+) fps, lowest ([\d.]+)', text)
    t = re.search(r'time to make a frame: median ([\d.]+) ms, 95% ([\d.]+) ms, 99% ([\d.]+) ms, longest ([\d.]+) ms; '
                  r'frames over 16.7 ms: (\d+)', text)
    if not (run and lit and fps and t):
        sys.exit(f'phone_speed: run {i} gave no figures:\n{text}')
    loads.append(float(run.group(2)))
    over = t.group(5) + (f' of {int(run.group(1)):,}' if i == 1 else '')
    rows.append(f'| {name} | {float(fps.group(1)):.1f}, {float(fps.group(2)):.1f} fps | {t.group(1)}, {t.group(2)}, '
                f'{t.group(3)}, {t.group(4)} ms | {over} | {float(lit.group(1).split()[0]):.0f} ms |')
print('| a phone (844 x 390, touch) | frame-rate lines: median, lowest | time to make a frame: '
      'median, 95%, 99%, longest | over 16.7 ms | first lit picture |')
print('|---|---|---|---|---|')
print('\n'.join(rows))
print()
print(f'Load average of the machine at the end of each run: {", ".join(f"{l:.1f}" for l in loads)}, '
      f'on {__import__("os").cpu_count()} processors.')
PY
for doc in docs/performance.md docs/web.md; do
    python3 scripts/doc_block.py "$doc" phone-speed scripts/phone_speed.sh <"$OUT/table"
done
