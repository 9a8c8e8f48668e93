#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Checks that the documents stay true to the tree they describe.

    python3 scripts/check_docs.py [ROOT]   fails, naming file and line, when a
                                           relative link in README.md or
                                           docs/*.md names a file that is not
                                           there or a heading the target does
                                           not have

Web addresses and mail links are not followed. A heading's anchor is made
as GitHub makes it: lower case, punctuation dropped, spaces become hyphens.
"""
import os
import re
import sys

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


def documents(root):
    docs = [os.path.join(root, 'README.md')]
    folder = os.path.join(root, 'docs')
    docs += sorted(os.path.join(folder, n) for n in os.listdir(folder) if n.endswith('.md'))
    return [d for d in docs if os.path.isfile(d)]


def main():
    root = os.path.realpath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..'))
    problems = [p for doc in documents(root) for p in link_problems(root, doc)]
    for p in problems:
        print('check_docs: ' + p, file=sys.stderr)
    if problems:
        sys.exit(1)
    print(f'check_docs: every link of {len(documents(root))} documents resolves')


if __name__ == '__main__':
    main()
