#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the measuring scripts' figures into the documents' tables.

    python3 scripts/perf_docs.py callgrind REPORT...      (scripts/callgrind.sh)
    python3 scripts/perf_docs.py arm REPORT               (scripts/arm_cost.sh)
    python3 scripts/perf_docs.py presentation REPORT      (scripts/presentation_cost.sh)

Each measuring script calls it at its end with its own report; several
reports of one script (runs split by LEVELS) may be given together. A
report that does not cover every level in data/ writes nothing: a table in
the documents always lists every level (scripts/check_docs.py checks it).
"""
import glob
import os
import re
import statistics
import sys

ROOT = os.path.realpath(os.path.join(os.path.dirname(__file__), '..'))
sys.path.insert(0, os.path.join(ROOT, 'scripts'))
from doc_block import replace_block  # noqa: E402

PERF = os.path.join(ROOT, 'docs', 'performance.md')
BUDGET = 3_300_000


def data_levels():
    return sorted(os.path.basename(p) for p in glob.glob(os.path.join(ROOT, 'data', 'level_*')))


def n(x):
    return format(int(round(float(x))), ',')


def sections(paths):
    """{section title: [rows as lists of cells]} and the loose lines, over all reports."""
    found, lines, title = {}, [], None
    for path in paths:
        with open(path, encoding='utf-8') as f:
            for line in f:
                line = line.rstrip('\n')
                if line.startswith('## '):
                    title = line[3:]
                    found.setdefault(title, [])
                elif line.startswith('|') and title and not line.startswith('|---'):
                    cells = [c.strip() for c in line.strip('|').split('|')]
                    if cells not in found[title]:
                        found[title].append(cells)
                else:
                    lines.append(line)
    return found, lines


def section(found, prefix):
    for title, rows in found.items():
        if title.startswith(prefix):
            return rows[1:]  # the header row left out
    sys.exit(f'perf_docs: no "{prefix}" section in the report')


def complete(rows, name_of, what):
    names = {name_of(r) for r in rows}
    missing = [lv for lv in data_levels() if lv not in names]
    if missing:
        sys.exit(f'perf_docs: {what} has {len(data_levels()) - len(missing)} of the {len(data_levels())} levels '
                 f'of data/ (not {", ".join(missing[:3])}...); the documents are left as they are')


def stress_name(level):
    """A level that is not the game's, named so that no table counts it among data/'s."""
    return f'stress level (`bench/data/{level}`)'


def load_name(what):
    if what.startswith('bench/'):
        return stress_name(os.path.basename(what))
    return os.path.basename(what) if what.startswith('data/') else what


def table(head, rows):
    return '\n'.join(['| ' + ' | '.join(head) + ' |', '|' + '---|' * len(head)] +
                     ['| ' + ' | '.join(r) + ' |' for r in rows])


def split_count(cell):
    """'2246981 (frame 1948)' -> (2246981, 1948); '41723 (1.86%)' -> (41723, '1.86%')."""
    m = re.match(r'([\d,]+)\s*\(([^)]*)\)', cell)
    return int(m.group(1).replace(',', '')), m.group(2).replace('frame ', '')


def callgrind(reports):
    found, lines = sections(reports)
    writer = 'scripts/callgrind.sh'
    name = lambda r: os.path.basename(r[0])  # noqa: E731
    levels = {name(r): r for r in section(found, 'Level frames')}
    complete(levels.values(), lambda r: name(r), 'the level frames')
    loops = {r[0]: r for r in section(found, 'Menu and demo frames')}
    order = data_levels() + [x for x in ('sucess', 'failure') if x in levels] + \
        sorted(x for x in levels if x not in data_levels() and x not in ('sucess', 'failure'))

    def busiest(r):
        return split_count(r[3])

    shipped = [(busiest(levels[lv])[0], lv) for lv in data_levels()]
    top, closest = max(shipped)
    glance = []
    for lv in data_levels():
        r = levels[lv]
        glance.append([lv, n(busiest(r)[0]), r[6], split_count(r[8])[1]])
    menu, demo = loops['main menu'], loops['demo']
    glance.append(['main menu / demo', f'{n(busiest(menu)[0])} / {n(busiest(demo)[0])}', f'{menu[6]} / {demo[6]}',
                   'none'])
    for lv in order:
        if lv not in data_levels() and lv not in ('sucess', 'failure'):
            glance.append([stress_name(lv), n(busiest(levels[lv])[0]), levels[lv][6], split_count(levels[lv][8])[1]])
    replace_block(PERF, 'x86-glance', table(
        ['', 'busiest frame', 'whole frame / library calls', 'heads-up display (share of busiest)'], glance) +
        f'\n\nThe closest to the budget: {closest}, {n(top)} instructions ({100 * top / BUDGET:.1f}% of 3.3 million).',
        writer)

    stress_levels = [x for x in order if x not in data_levels() and x not in ('sucess', 'failure')]
    rows = []
    for lv in order + ['main menu', 'demo']:
        r = levels.get(lv) or loops[lv]
        total, frame = busiest(r)
        hud, share = split_count(r[8])
        rows.append([stress_name(lv) if lv in stress_levels else lv, r[1], n(r[2]), f'{n(total)} (frame {frame})', r[4], r[5], r[6],
                     f'{n(hud)} ({share})' if hud else 'none'])
    over = [r[0] for r in rows if int(r[3].split()[0].replace(',', '')) > BUDGET]
    replace_block(PERF, 'x86-frames', table(
        ['level', 'frames', 'average', 'busiest frame', 'game share at busiest', 'whole/library, all frames',
         'whole/library, busiest', 'heads-up display, most in a frame (share of busiest)'], rows) +
        f'\n\nOver 3.3 million at the busiest frame: {", ".join(over) if over else "none"}.', writer)

    cubes = section(found, 'Cube fields')
    per = (float(cubes[1][1]) - float(cubes[0][1])) / (int(cubes[1][0]) - int(cubes[0][0]))
    lib_per = (float(cubes[1][2]) - float(cubes[0][2])) / (int(cubes[1][0]) - int(cubes[0][0]))
    base = float(cubes[0][1]) - int(cubes[0][0]) * per
    replace_block(PERF, 'x86-cubes', table(
        ['visible cubes', 'whole frame (average)', 'library calls alone (average)', 'whole/library',
         'game instructions per cube'], [[c[0], n(c[1]), n(c[2]), c[3], n(c[4])] for c in cubes]) +
        f'\n\nA frame costs about {base / 1e6:.2f} million instructions with no sprite and {n(per)} more per visible '
        f'cube ({n(lib_per)} of them in the library), so **{int((BUDGET - base) // per)} visible cubes fit in 3.3 '
        f'million instructions**; even a game that cost nothing would fit only '
        f'{int((BUDGET - (float(cubes[0][2]) - int(cubes[0][0]) * lib_per)) // lib_per)}.', writer)

    loads = section(found, 'Loading')
    complete(loads, lambda r: os.path.basename(r[0]), 'the loading table')
    sums = [line for line in lines if line.startswith('Alphabet plus the largest level')]
    if sums:
        m = re.match(r'Alphabet plus the largest level \((\S+)\): (\d+) instructions', sums[-1])
        sum_line = f'The alphabet and the largest level ({os.path.basename(m.group(1))}) together: {n(m.group(2))} instructions.'
    replace_block(PERF, 'x86-loads', table(
        ['what', 'instructions', 'wall time', 'heap held after', 'peak RSS of the process'],
        [[load_name(r[0]), n(r[1]),
          r[2], n(r[3].replace(' bytes', '')) + ' bytes', r[4]] for r in loads]) + ('\n\n' + sum_line if sums else ''),
        writer)

    sound = section(found, 'Sound off and on')
    complete(sound, lambda r: os.path.basename(r[0]), 'the sound table')

    def pair(cell):
        a, b = (float(x) for x in cell.split(' / '))
        return a, b
    srows, grown = [], []
    rank = {lv: i for i, lv in enumerate(data_levels() + ['main menu', 'demo'])}
    sound.sort(key=lambda r: rank.get(os.path.basename(r[0]), len(rank)))
    for r in sound:
        (a0, a1), (b0, b1) = pair(r[2]), pair(r[3])
        srows.append([os.path.basename(r[0]), r[1], f'{n(a0)} / {n(a1)}', f'{n(b0)} / {n(b1)}', n(a1 - a0)])
        grown.append(a1 - a0)
    replace_block(PERF, 'x86-sound', table(
        ['loop', 'frames', 'average off / on', 'busiest off / on', 'average frame grows by'], srows) +
        f'\n\nWith the sound on, the average frame grows by {n(min(grown))} to {n(max(grown))} instructions.', writer)

    ratio = lambda lv: float(levels[lv][6])  # noqa: E731
    results = [x for x in ('sucess', 'failure') if x in levels]
    stress = [x for x in order if x not in data_levels() and x not in results]
    hud = max((float(split_count(levels[lv][8])[1].rstrip('%')), lv) for lv in data_levels() + results)
    cube_ratios = [float(c[3]) for c in cubes]
    targets = [
        f'- Whole frame at most 1.10 times its library calls at the busiest frame: every shipped level '
        f'{min(map(ratio, data_levels())):.3f} to {max(map(ratio, data_levels())):.3f}, the result levels '
        f'{", ".join(levels[x][6] for x in results)}, the menu {menu[6]}, the demo {demo[6]}, the cube fields '
        f'{min(cube_ratios):.3f} to {max(cube_ratios):.3f} (the recorder\'s wrapper counted against the game).']
    for x in stress:
        targets.append(f'- The stress level ({x}), whose lines of 3 to 8 pixels cost the library little each: '
                       f'{levels[x][6]} at its busiest frame, {levels[x][5]} over all frames, the game\'s share '
                       f'{levels[x][4]} at the busiest.')
    targets.append(f'- Every shipped level under 3.3 million instructions at its busiest frame: '
                   f'{"met" if top <= BUDGET else "NOT met"} (largest {n(top)}, {closest}, frame '
                   f'{busiest(levels[closest])[1]}).')
    if sums:
        total = int(re.search(r'(\d+) instructions', sums[-1]).group(1))
        targets.append(f'- Alphabet plus the largest level under 50 million instructions: '
                       f'{"met" if total < 50_000_000 else "NOT met"}, {n(total)}.')
    targets.append(f'- Heads-up display at most 3% of a level\'s busiest frame: '
                   f'{"met" if hud[0] <= 3 else "NOT met"}, at most {hud[0]:.2f}% ({hud[1]}).')
    replace_block(PERF, 'x86-targets', '\n'.join(targets), writer)

    memory = [line for line in lines if 'peak RSS' in line and line.startswith('volley -m')]
    if memory:
        m = re.search(r'peak RSS (\d+) kB, heap resident (\d+) kB', memory[-1])
        replace_block(PERF, 'x86-memory',
                      f'Peak memory of the game in menu mode (`volley -m data/`, main menu turning, dummy video '
                      f'driver, `VmHWM` after two seconds): **{int(m.group(1)) / 1024:.1f} MiB** resident, of which '
                      f'the C library\'s heap segment holds {int(m.group(2)) / 1024:.1f} MiB.', writer)


def arm(reports):
    found, lines = sections(reports)
    writer = 'scripts/arm_cost.sh'
    rows = section(found, 'ARM ')
    levels = {r[0]: r for r in rows if r[0].startswith('level_')}
    complete(levels.values(), lambda r: r[0], 'the ARM table')
    loop_rows = [r for title, rs in found.items() if title.startswith('ARM ') for r in rs if r[0] in ('menu', 'demo')]
    ordered = [levels[lv] for lv in data_levels()] + loop_rows
    full = [[('main menu' if r[0] == 'menu' else r[0])] + r[1:] for r in ordered]
    top = max((int(r[3].split()[0].replace(',', '')), r[0]) for r in levels.values())
    replace_block(PERF, 'arm-frames', table(
        ['run', 'frames', 'average', 'busiest frame', 'share of 3,300,000', 'game, share (of it libgcc helpers)',
         'SDL and SDL_gfx', 'libc and the rest', 'within budget'], full) +
        f'\n\nThe closest to the budget: {top[1]}, {n(top[0])} instructions, {n(BUDGET - top[0])} to spare.', writer)
    glance = []
    for r in full:
        game = r[5].split(', ')
        glance.append([r[0], r[3].split(' (')[0], r[4], f'{game[0]}, {game[1]}', r[6].split('(')[1].rstrip(')'),
                       r[7].split('(')[1].rstrip(')')])
    replace_block(PERF, 'arm-glance', table(
        ['', 'busiest frame, ARM', 'share of 3.3 million', 'game (of it division helpers)', 'SDL and SDL_gfx',
         'libc and the rest'], glance) +
        f'\n\nThe closest to the budget on ARM: {top[1]} at {100 * top[0] / BUDGET:.1f}% '
        f'({n(BUDGET - top[0])} instructions to spare).', writer)
    funcs = section(found, "The game's costliest functions")
    head = [t for t in found if t.startswith("The game's costliest functions")][0]
    frames = re.search(r'over all (\d+) frames', ' '.join(found[head][0])).group(1)
    for f in funcs:
        f[0] = '`' + f[0].strip('`').replace('(anonymous namespace)::', '').split('(')[0] + '`'
    replace_block(PERF, 'arm-functions', f'Over all {n(frames)} frames of the runs above:\n\n' + table(
        ['function', 'per frame (of it helpers)', 'most in a busiest frame', 'summed over the busiest frames '
         '(of it helpers)'], funcs), writer)


def presentation(reports):
    runs, loads = {}, []
    for path in reports:
        for line in open(path, encoding='utf-8'):
            m = re.match(r'round \d+ \(load average: ([\d.]+)', line)
            if m:
                loads.append(float(m.group(1)))
            m = re.match(r'x(\d) (\S+) (main menu|level_3_swarm)\s+game\s+[\d.]+ ms/frame = ([\d.]+) s per second'
                         r'\s+X server\s+[\d.]+ ms/frame = ([\d.]+) s', line)
            if m:
                runs.setdefault((m.group(1), m.group(2), m.group(3)), []).append((float(m.group(4)), float(m.group(5))))
    if not runs:
        sys.exit('perf_docs: no measurement in the presentation report')
    cols = [('3', 'main menu'), ('3', 'level_3_swarm'), ('1', 'main menu'), ('1', 'level_3_swarm')]
    label = {'opengl': '`opengl` (SDL\'s own choice)', 'opengles2': '`opengles2`', 'software': '`software`',
             'opengl/nearest': '`opengl`, `SDL12COMPAT_SCALE_METHOD=nearest`'}
    rows, xs = [], {c: [] for c in cols}
    for renderer in ('opengl', 'opengles2', 'software', 'opengl/nearest'):
        cells = []
        for scale, what in cols:
            got = runs.get((scale, renderer, what))
            cells.append(f'{statistics.median(g for g, _ in got):.2f} s' if got else '')
            xs[(scale, what)] += [x for _, x in got or []]
        rows.append([label[renderer]] + cells)
    rows.append(['the X server (Xvfb), any renderer'] +
                [f'{statistics.median(xs[c]):.2f} s' if xs[c] else '' for c in cols])
    count = max(len(v) for v in runs.values())
    replace_block(PERF, 'presentation', table(
        ['renderer', 'x3 main menu', 'x3 level_3_swarm', 'x1 main menu', 'x1 level_3_swarm'], rows) +
        f'\n\nMedians of {count} runs; the machine\'s load average at the start of each round: '
        f'{min(loads):.0f} to {max(loads):.0f} on {os.cpu_count()} processors.', 'scripts/presentation_cost.sh')


if __name__ == '__main__':
    kinds = {'callgrind': callgrind, 'arm': arm, 'presentation': presentation}
    if len(sys.argv) < 3 or sys.argv[1] not in kinds:
        sys.exit(__doc__)
    kinds[sys.argv[1]](sys.argv[2:])
