#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Checks that the documents stay true to the tree they describe.

    python3 scripts/check_docs.py [ROOT]   fails, naming file and line, when a
                                           relative link in README.md or
                                           docs/*.md names a file that is not
                                           there or a heading the target does
                                           not have, or when a table of
                                           figures per level lists other
                                           levels than ROOT/data/ holds or
                                           was typed by hand

A table of measured figures is written between the markers of
scripts/doc_block.py by the script that measures it, and lists every level:
a table there that names levels must name exactly those of data/. Outside
the markers, a table row that names a level beside a figure is one typed
by hand.

Web addresses and mail links are not followed. A heading's anchor is made
as GitHub makes it: lower case, punctuation dropped, spaces become hyphens.
"""
import glob
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import doc_block  # noqa: E402

LINK = re.compile(r'!?\[[^\]]*\]\(([^)\s]+)(?:\s+"[^"]*")?\)')
FENCE = re.compile(r'^\s*(```|~~~)')


def prose_lines(path):
    """The document's lines outside fenced code, with their numbers."""
    fenced = False
    with open(path, encoding='utf-8') as f:
        for number, line in enumerate(f, 1):
            if FENCE.match(line):
                fenced = not fenced
            elif not fenced:
                yield number, line


def anchors(path):
    found = set()
    for _, line in prose_lines(path):
        m = re.match(r'#{1,6}\s+(.*?)\s*#*\s*$', line)
        if m:
            text = re.sub(r'`|\*|_(?=\w)|(?<=\w)_', '', m.group(1)).lower()
            slug = re.sub(r'[^\w\- ]', '', text).replace(' ', '-')
            # A repeated heading gets -1, -2, ... as on GitHub.
            base, n = slug, 1
            while slug in found:
                slug, n = f'{base}-{n}', n + 1
            found.add(slug)
    return found


def link_problems(root, doc):
    problems = []
    for number, line in prose_lines(doc):
        for target in LINK.findall(re.sub(r'`[^`]*`', '', line)):
            if re.match(r'[a-z][a-z0-9+.-]*:', target):
                continue
            path, _, fragment = target.partition('#')
            where = os.path.normpath(os.path.join(os.path.dirname(doc), path)) if path else doc
            name = f'{os.path.relpath(doc, root)}:{number}'
            if not os.path.exists(where):
                problems.append(f'{name}: {target}: no such file')
            elif fragment and where.endswith('.md') and fragment not in anchors(where):
                problems.append(f'{name}: {target}: no heading "{fragment}" in {os.path.relpath(where, root)}')
    return problems


LEVEL_ROW = re.compile(r'\|\s*(?:data/)?(level_\w+)')
FIGURE = re.compile(r'^[-+]?[\d,.]+\s*(%|s|ms|KB|KiB|MiB|bytes)?$|^[\d,]+ \(')


def tables(lines):
    """Each table of (number, line) pairs as a list of its rows, separator rows left out."""
    found, rows = [], []
    for number, line in lines + [(0, '')]:
        if line.startswith('|'):
            if not re.match(r'\|[-:| ]+\|\s*$', line):
                rows.append((number, line))
        elif rows:
            found.append(rows)
            rows = []
    return found


def level_problems(root, doc):
    levels = sorted(os.path.basename(p) for p in glob.glob(os.path.join(root, 'data', 'level_*')))
    with open(doc, encoding='utf-8') as f:
        text = f.read()
    lines = list(enumerate(text.split('\n'), 1))
    marked = set()
    problems = []
    name = os.path.relpath(doc, root)
    for tag, writer, block, first in doc_block.blocks(text):
        count = block.count('\n')
        marked.update(range(first, first + count + 1))
        for rows in tables(lines[first:first + count]):
            named = [m.group(1) for _, line in rows for m in [LEVEL_ROW.match(line)] if m]
            if named and sorted(named) != levels:
                extra, missing = sorted(set(named) - set(levels)), sorted(set(levels) - set(named))
                problems.append(f'{name}:{rows[0][0]}: {tag} (written by {writer}) lists {len(named)} levels, data/ '
                                f'holds {len(levels)}' + (f'; not in data/: {", ".join(extra)}' if extra else '') +
                                (f'; missing: {", ".join(missing)}' if missing else ''))
    for rows in tables([(n, line) for n, line in lines if n not in marked]):
        for number, line in rows:
            if LEVEL_ROW.match(line) and any(FIGURE.match(c.strip()) for c in line.strip().strip('|').split('|')[1:]):
                problems.append(f'{name}:{number}: a level\'s figures typed by hand, outside the markers of the '
                                'script that measures them')
                break
    return problems


def documents(root):
    docs = [os.path.join(root, 'README.md')]
    folder = os.path.join(root, 'docs')
    docs += sorted(os.path.join(folder, n) for n in os.listdir(folder) if n.endswith('.md'))
    return [d for d in docs if os.path.isfile(d)]


def main():
    root = os.path.realpath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..'))
    problems = [p for doc in documents(root) for p in link_problems(root, doc) + level_problems(root, doc)]
    for p in problems:
        print('check_docs: ' + p, file=sys.stderr)
    if problems:
        sys.exit(1)
    print(f'check_docs: every link of {len(documents(root))} documents resolves, every table of levels is whole')


if __name__ == '__main__':
    main()
