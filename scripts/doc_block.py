#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Replaces a block of a document between its two marker comments.

    python3 scripts/doc_block.py FILE TAG WRITER < TEXT

The block is everything between
    <!-- TAG begin: written by WRITER -->
    <!-- TAG end -->
so a measured table is only ever written by the script that measures it,
and whoever reads the document sees which one that is. The markers must be
there already: a script never decides where in a document its figures go.
From Python: replace_block(path, tag, text, writer).
"""
import re
import sys

BEGIN = re.compile(r'<!-- ([\w-]+) begin: written by (.+?) -->')


def markers(tag, writer):
    return f'<!-- {tag} begin: written by {writer} -->', f'<!-- {tag} end -->'


def replace_block(path, tag, text, writer):
    begin, end = markers(tag, writer)
    with open(path, encoding='utf-8') as f:
        doc = f.read()
    if doc.count(begin) != 1 or doc.count(end) != 1 or doc.index(begin) > doc.index(end):
        sys.exit(f'doc_block: {path} needs one {begin} ... {end} pair')
    head, rest = doc.split(begin, 1)
    _, tail = rest.split(end, 1)
    with open(path, 'w', encoding='utf-8') as f:
        f.write(head + begin + '\n' + text.strip('\n') + '\n' + end + tail)


def blocks(doc):
    """(tag, writer, text, line of the begin marker) of every block in a document's text."""
    found = []
    for m in BEGIN.finditer(doc):
        end = doc.find(f'<!-- {m.group(1)} end -->', m.end())
        if end >= 0:
            found.append((m.group(1), m.group(2), doc[m.end():end], doc.count('\n', 0, m.start()) + 1))
    return found


if __name__ == '__main__':
    if len(sys.argv) != 4:
        sys.exit('usage: doc_block.py FILE TAG WRITER < TEXT')
    replace_block(sys.argv[1], sys.argv[2], sys.stdin.read(), sys.argv[3])
