#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The game's layers, read from the #include lines of its sources.

    python3 scripts/include_graph.py           the layers as a text diagram
    python3 scripts/include_graph.py --check   fails when src/console includes
                                               anything of another folder but
                                               the seams below, or when
                                               docs/architecture.md does not
                                               name every seam

A module is a .h with its .cpp. Module A stands on module B when either of
A's files includes B's header. The console game's calls out through its
seams are drawn apart: they are the only places where it reaches up into
the player's additions, the desktop platform or the tools' support.
"""
import os
import re
import sys
from collections import defaultdict

ROOT = os.path.realpath(os.path.join(os.path.dirname(__file__), '..'))

# The small interfaces the console game calls, by what they do for it. A new
# cross-folder include in src/console belongs here, and in the guide, or
# behind one of these.
SEAMS = {
    'sound': ['player/sound.h', 'player/music.h'],
    'display': ['player/hud.h', 'player/pause_screen.h', 'player/front_end.h', 'desktop/presentation.h', 'desktop/window_fit.h'],
    'records': ['player/level_records.h', 'player/replay.h', 'player/replay_modes.h'],
    'settings': ['player/settings.h'],
    'input': ['desktop/pad_mapping.h'],
    'stop': ['desktop/shutdown.h'],
    'data paths': ['desktop/data_paths.h', 'desktop/data_file.h'],
    "the checker's line watch": ['support/line_watch.h'],
}
SEAM_HEADERS = {h: seam for seam, headers in SEAMS.items() for h in headers}

# Where each folder's headers are found: "folder/name.h" from anywhere, the
# plain "name.h" inside the folder.
FOLDERS = {'console': 'src/console', 'player': 'src/player', 'desktop': 'src/desktop',
           'support': 'tools/support'}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def modules():
    """{module: [files]} for every folder, module named folder/stem."""
    found = defaultdict(list)
    for folder, path in FOLDERS.items():
        for name in sorted(os.listdir(os.path.join(ROOT, path))):
            stem, ext = os.path.splitext(name)
            if ext in ('.h', '.cpp'):
                found[f'{folder}/{stem}'].append(os.path.join(path, name))
    return found


def includes(path):
    with open(os.path.join(ROOT, path), encoding='utf-8') as f:
        return INCLUDE.findall(f.read())


def resolve(folder, included):
    """The module an include names, or None for a header of no folder."""
    if '/' in included:
        head, name = included.split('/', 1)
    else:
        head, name = folder, included
    if head in FOLDERS and os.path.exists(os.path.join(ROOT, FOLDERS[head], name)):
        return f'{head}/{os.path.splitext(name)[0]}'
    return None


def graph():
    """(edges, seam_calls): module -> modules it stands on, seams aside."""
    edges = defaultdict(set)
    seam_calls = defaultdict(set)  # seam header -> console modules calling it
    strays = []  # console includes of other folders that are no seam
    for module, files in modules().items():
        folder = module.split('/')[0]
        edges[module]
        for path in files:
            for inc in includes(path):
                target = resolve(folder, inc)
                if target is None or target == module:
                    continue
                if folder == 'console' and not target.startswith('console/'):
                    header = target + '.h'
                    if header in SEAM_HEADERS:
                        seam_calls[header].add(module)
                    else:
                        strays.append(f'{path}: #include "{inc}"')
                    continue
                edges[module].add(target)
    return edges, seam_calls, strays


def layers(edges):
    """Each module's height: 0 on nothing, else one above its highest
    support. Modules that include each other, directly or through others,
    share a height (one strongly connected group, found in name order so
    that every run draws the same diagram)."""
    index, low, group = {}, {}, {}
    stack, on_stack = [], set()

    def connect(m):  # Tarjan's algorithm
        index[m] = low[m] = len(index)
        stack.append(m)
        on_stack.add(m)
        for t in sorted(edges[m]):
            if t not in index:
                connect(t)
                low[m] = min(low[m], low[t])
            elif t in on_stack:
                low[m] = min(low[m], index[t])
        if low[m] == index[m]:
            while True:
                t = stack.pop()
                on_stack.discard(t)
                group[t] = m
                if t == m:
                    break

    for m in sorted(edges):
        if m not in index:
            connect(m)
    members = defaultdict(list)
    for m, g in group.items():
        members[g].append(m)
    group_height = {}

    def height_of(g):
        if g not in group_height:
            below = {group[t] for m in members[g] for t in edges[m]} - {g}
            group_height[g] = 1 + max((height_of(b) for b in sorted(below)), default=-1)
        return group_height[g]

    return {m: height_of(group[m]) for m in sorted(edges)}


def diagram(edges, seam_calls):
    height = layers(edges)
    rows = defaultdict(lambda: defaultdict(list))
    for m, h in height.items():
        folder, name = m.split('/')
        rows[h][folder].append(name)
    top = max(rows)
    out = ['The layers, bottom to top (scripts/include_graph.py, from the #include lines):', '',
           f'{top + 1:>2}  src/volley.cpp (the program: main of console/main)']
    width = max(len(f) for f in FOLDERS) + 2
    for h in range(top, -1, -1):
        first = True
        for folder in FOLDERS:
            names = sorted(rows[h].get(folder, []))
            if not names:
                continue
            label = f'{h:>2}' if first else '  '
            out.append(f'{label}  {folder + ":":<{width}}{" ".join(names)}')
            first = False
    out += ['', 'The console game reaches the other folders only through its seams:']
    for seam, headers in SEAMS.items():
        calls = [f'{h} (from {", ".join(sorted(c.split("/")[1] for c in seam_calls.get(h, [])))})'
                 for h in headers]
        out.append(f'  {seam + ":":<26}' + '; '.join(calls))
    return '\n'.join(out)


def check(seam_calls, strays):
    problems = [f'{s}: src/console reaches another folder outside its seams '
                '(scripts/include_graph.py lists them)' for s in strays]
    guide_path = os.path.join(ROOT, 'docs', 'architecture.md')
    guide = open(guide_path, encoding='utf-8').read() if os.path.exists(guide_path) else ''
    for header in SEAM_HEADERS:
        if header not in guide:
            problems.append(f'docs/architecture.md does not name the seam {header}')
    for p in problems:
        print(f'FAIL: {p}')
    if not problems:
        print(f'ok: src/console includes other folders only through its {len(SEAM_HEADERS)} seam headers, '
              'all named in docs/architecture.md')
    return 1 if problems else 0


def main(argv):
    edges, seam_calls, strays = graph()
    if argv[1:] == ['--check']:
        return check(seam_calls, strays)
    if argv[1:]:
        print(__doc__)
        return 2
    print(diagram(edges, seam_calls))
    for s in strays:
        print(f'not a seam: {s}')
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
