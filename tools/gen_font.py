#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the vector font: one figure file per glyph, data/a .. data/z and
data/0 .. data/9.

Glyphs are small capitals drawn from x = 0 to the glyph's advance minus about
one unit of gap, with y from -2.5 (top) to +2.5 (bottom) so that a line of
text is centred on y = 0, the axis the menu wheel turns about. z is 0.
Every glyph is a few polylines; shared corners become shared points.

Usage: python3 tools/gen_font.py [DATA_DIR]   (default: data)
"""
import os
import sys

T, B = -2.5, 2.5  # top and bottom of a glyph

# Each glyph: list of polylines, each a list of (x, y) corners.
GLYPHS = {
    'a': [[(0, B), (1.5, T), (3, B)], [(0.6, 0.5), (2.4, 0.5)]],
    'b': [[(0, 0), (2.2, 0), (2.8, -0.6), (2.8, -1.9), (2.2, T), (0, T), (0, B),
           (2.3, B), (3, 1.8), (3, 0.7), (2.2, 0)]],
    'c': [[(2.5, -1.8), (1.8, T), (0.7, T), (0, -1.8), (0, 1.8), (0.7, B), (1.8, B), (2.5, 1.8)]],
    'd': [[(0, T), (0, B), (1.8, B), (3, 1.3), (3, -1.3), (1.8, T), (0, T)]],
    'e': [[(3, T), (0, T), (0, B), (3, B)], [(0, 0), (2.2, 0)]],
    'f': [[(2, T), (0, T), (0, B)], [(0, 0), (1.6, 0)]],
    'g': [[(3, -1.8), (2.3, T), (0.7, T), (0, -1.8), (0, 1.8), (0.7, B), (2.3, B), (3, 1.8),
           (3, 0.3), (1.6, 0.3)]],
    'h': [[(0, T), (0, B)], [(3, T), (3, B)], [(0, 0), (3, 0)]],
    'i': [[(0, T), (1, T)], [(0.5, T), (0.5, B)], [(0, B), (1, B)]],
    'j': [[(0.8, T), (2, T), (2, 1.7), (1.3, B), (0.6, B), (0, 1.8)]],
    'k': [[(0, T), (0, B)], [(2.5, T), (0, 0.3)], [(0.8, -0.5), (2.5, B)]],
    'l': [[(0, T), (0, B), (1.2, B)]],
    'm': [[(0, B), (0, T), (1.5, 0.5), (3, T), (3, B)]],
    'n': [[(0, B), (0, T), (2.5, B), (2.5, T)]],
    'o': [[(0.8, T), (2.2, T), (3, -1.7), (3, 1.7), (2.2, B), (0.8, B), (0, 1.7), (0, -1.7), (0.8, T)]],
    'p': [[(0, B), (0, T), (2.3, T), (3, -1.8), (3, -0.7), (2.3, 0), (0, 0)]],
    'q': [[(0.8, T), (2.2, T), (3, -1.7), (3, 1.7), (2.2, B), (0.8, B), (0, 1.7), (0, -1.7), (0.8, T)],
          [(1.6, 0.9), (3.1, 2.8)]],
    'r': [[(0, B), (0, T), (1.5, T), (2, -1.9), (2, -0.6), (1.5, 0), (0, 0)], [(0.8, 0), (2, B)]],
    's': [[(2, -1.9), (1.5, T), (0.5, T), (0, -1.9), (0, -0.6), (2, 0.6), (2, 1.9), (1.5, B),
           (0.5, B), (0, 1.9)]],
    't': [[(0, T), (1.6, T)], [(0.8, T), (0.8, B)]],
    'u': [[(0, T), (0, 1.8), (0.7, B), (2.3, B), (3, 1.8), (3, T)]],
    'v': [[(0, T), (1, B), (2, T)]],
    'w': [[(0, T), (0.7, B), (1.5, -0.5), (2.3, B), (3, T)]],
    'x': [[(0, T), (2, B)], [(2, T), (0, B)]],
    'y': [[(0, T), (1.5, 0), (3, T)], [(1.5, 0), (1.5, B)]],
    'z': [[(0, T), (3, T), (0, B), (3, B)]],
    '0': [[(0.8, T), (2.2, T), (3, -1.7), (3, 1.7), (2.2, B), (0.8, B), (0, 1.7), (0, -1.7), (0.8, T)],
          [(0.4, 1.3), (2.6, -1.3)]],
    '1': [[(0.6, -1.5), (1.5, T), (1.5, B)], [(0.5, B), (2.5, B)]],
    '2': [[(0, -1.8), (0.7, T), (2.3, T), (3, -1.8), (3, -0.8), (0, B), (3, B)]],
    '3': [[(0, T), (3, T), (1.3, -0.4), (2.3, -0.4), (3, 0.3), (3, 1.8), (2.3, B), (0.7, B), (0, 1.8)]],
    '4': [[(2.2, B), (2.2, T), (0, 0.8), (3, 0.8)]],
    '5': [[(3, T), (0, T), (0, -0.4), (2.3, -0.4), (3, 0.3), (3, 1.8), (2.3, B), (0.7, B), (0, 1.8)]],
    '6': [[(2.8, -2.0), (2.2, T), (0.8, T), (0, -1.7), (0, 1.8), (0.7, B), (2.3, B), (3, 1.8),
           (3, 0.6), (2.3, -0.1), (0.7, -0.1), (0, 0.6)]],
    '7': [[(0, T), (3, T), (1, B)]],
    '8': [[(0.6, 0), (0.1, -0.5), (0.1, -2.0), (0.6, T), (2.4, T), (2.9, -2.0), (2.9, -0.5),
           (2.4, 0), (0.6, 0), (0, 0.6), (0, 1.9), (0.6, B), (2.4, B), (3, 1.9), (3, 0.6), (2.4, 0)]],
    '9': [[(0.2, 2.0), (0.8, B), (2.2, B), (3, 1.7), (3, -1.8), (2.3, T), (0.7, T), (0, -1.8),
           (0, -0.6), (0.7, 0.1), (2.3, 0.1), (3, -0.6)]],
}


def figure_text(title, polylines, z=0.0):
    points, index, lines = [], {}, []
    for poly in polylines:
        prev = None
        for corner in poly:
            p = (float(corner[0]), float(corner[1]), float(corner[2]) if len(corner) > 2 else z)
            if p not in index:
                index[p] = len(points)
                points.append(p)
            cur = index[p]
            if prev is not None and prev != cur:
                lines.append((prev, cur))
            prev = cur
    out = ["# %s" % title, "points", str(len(points))]
    out += ["%g %g %g" % p for p in points]
    out += ["end points", "lines", str(len(lines))]
    out += ["%d %d" % l for l in lines]
    out.append("end lines")
    return "\n".join(out) + "\n"


def main():
    data = sys.argv[1] if len(sys.argv) > 1 else "data"
    os.makedirs(data, exist_ok=True)
    for ch, polylines in GLYPHS.items():
        with open(os.path.join(data, ch), "w") as f:
            f.write(figure_text("glyph %s (written by tools/gen_font.py)" % ch, polylines))


if __name__ == "__main__":
    main()
