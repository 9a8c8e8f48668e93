#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Keeps the game's costs growing in a straight line with its sprites.

    python3 bench/slopes.py [--write] [BUILD_DIR]   (default build-perf; run from anywhere)

Stress levels of 20, 80 and 160 sprites (bench/data/gen_stress.py, half
cubes, half stars, all in view from the second frame) are played by
bench/level_driver: the instructions of each frame under callgrind, silent,
averaged over frames 2 to FRAMES (default 60), the instructions of the load,
and natively the heap the load holds (glibc's count). A straight line through
the three points of each gives a cost with no sprite and a cost per sprite.
The costs per sprite, and the frame's and the load's fixed parts, must stay
within MARGIN (default 0.25, a quarter) above the figures below, measured
when this check was written; the script fails (status 1) when one is over,
or when a line bends (the middle point more than MARGIN off the line through
the ends): a cost that grows faster than its sprites. With --write the
tables go into docs/performance.md too, between its "slopes" markers.
"""
import glob
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, 'bench', 'data'))
sys.path.insert(0, os.path.join(ROOT, 'scripts'))
sys.dont_write_bytecode = True  # nothing left in the tree
import doc_block  # noqa: E402
import gen_stress  # noqa: E402

SIZES = (20, 80, 160)
# What the line may reach: the figures of the commit that wrote this check.
KEPT = {
    'frame, fixed': 1_190_000,
    'frame, per sprite': 40_200,
    'load, fixed': 2_870_000,
    'load, per sprite': 22_500,
    'heap, per sprite': 1_300,
}


def run_counted(driver, level, frames, work):
    """Instructions of the load and of each frame, from one callgrind run."""
    for old in glob.glob(os.path.join(work, 'cg.*')):
        os.remove(old)
    subprocess.run(['valgrind', '--tool=callgrind', '--collect-atstart=no',
                    '--callgrind-out-file=' + os.path.join(work, 'cg.%p'), driver, 'level', level, str(frames)],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, cwd=ROOT)
    load, per_frame = None, {}
    for path in glob.glob(os.path.join(work, 'cg.*')):
        text = open(path).read()
        name = re.search(r'^desc: Trigger: Client Request: (.*)$', text, re.M)
        total = re.search(r'^totals: (\d+)', text, re.M)
        if not name or not total:
            continue
        if name.group(1) == 'load':
            load = int(total.group(1))
        elif name.group(1).startswith('frame '):
            per_frame[int(name.group(1).split()[1])] = int(total.group(1))
    shown = [n for f, n in per_frame.items() if f >= 2]
    if load is None or not shown:
        sys.exit('slopes: no load or no frame counted for %s' % level)
    return load, sum(shown) / len(shown)


def heap_of_load(driver, level):
    out = subprocess.run([driver, 'level', level, '0'], check=True, capture_output=True, text=True, cwd=ROOT).stdout
    m = re.search(r'^load .*heap ([+-]\d+) bytes$', out, re.M)
    if not m:
        sys.exit('slopes: the driver gave no heap figure for %s' % level)
    return int(m.group(1))


def line(points):
    """Least squares: (fixed, per sprite)."""
    n = len(points)
    mx = sum(x for x, _ in points) / n
    my = sum(y for _, y in points) / n
    slope = sum((x - mx) * (y - my) for x, y in points) / sum((x - mx) ** 2 for x, _ in points)
    return my - slope * mx, slope


def main():
    args = [a for a in sys.argv[1:] if a != '--write']
    build = os.path.abspath(args[0] if args else os.path.join(ROOT, 'build-perf'))
    frames = int(os.environ.get('FRAMES', '60'))
    margin = float(os.environ.get('MARGIN', '0.25'))
    driver = os.path.join(build, 'bench', 'level_driver')
    if not os.path.exists(driver):
        subprocess.run(['cmake', '-S', ROOT, '-B', build, '-DCMAKE_BUILD_TYPE=RelWithDebInfo', '-DVOLLEY_TESTS=OFF'],
                       check=True, stdout=subprocess.DEVNULL)
    subprocess.run(['cmake', '--build', build, '--target', 'level_driver', '-j', '4'], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.environ.update(SDL_VIDEODRIVER='dummy', SDL_AUDIODRIVER='dummy', VOLLEY_SOUNDS='')
    rows = {'frame': [], 'load': [], 'heap': []}
    with tempfile.TemporaryDirectory() as work:
        for n in SIZES:
            level = os.path.join(work, 'level_%d' % n)
            gen_stress.write_level(level, n, frames + 1)
            load, frame = run_counted(driver, level, frames, work)
            rows['frame'].append((n, frame))
            rows['load'].append((n, load))
            rows['heap'].append((n, heap_of_load(driver, level)))
    out = []
    out.append('| sprites | frame (average, instructions) | load (instructions) | heap held by the load (bytes) |')
    out.append('|---|---|---|---|')
    for i, n in enumerate(SIZES):
        out.append('| %d | %s | %s | %s |' % (n, format(round(rows['frame'][i][1]), ','), format(rows['load'][i][1], ','),
                                         format(rows['heap'][i][1], ',')))
    out.append('')
    failed = False
    out.append('| cost | measured | kept at most | |')
    out.append('|---|---|---|---|')
    for what, points in rows.items():
        fixed, per_sprite = line(points)
        (x0, y0), (x1, y1), (x2, y2) = points
        expected_middle = y0 + (y2 - y0) * (x1 - x0) / (x2 - x0)
        if abs(y1 - expected_middle) > margin * abs(expected_middle - y0):
            out.append('| %s | bends: %s at %d sprites, the ends say %s | | OVER |' %
                  (what, format(y1, ',.0f'), x1, format(expected_middle, ',.0f')))
            failed = True
        for name, value in (('%s, fixed' % what, fixed), ('%s, per sprite' % what, per_sprite)):
            if name not in KEPT:
                continue
            over = value > KEPT[name] * (1 + margin)
            failed |= over
            out.append('| %s | %s | %s | %s |' % (name, format(round(value), ','), format(round(KEPT[name] * (1 + margin)), ','),
                                             'OVER' if over else 'ok'))
    text = '\n'.join(out)
    sys.stdout.write(text + '\n')
    if '--write' in sys.argv:
        doc_block.replace_block(os.path.join(ROOT, 'docs', 'performance.md'), 'slopes', text, 'bench/slopes.py')
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
