#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the stress level bench/data/level_stress and the two shapes it uses.

A dense field, denser than any shipped level: 160 sprites (cubes and
twenty-line stars) come into view at once, spread over the screen at depths
from 300 to 700, each flying towards the camera while it tumbles. Every
sprite is brought back (reinitialize 1) at a fresh place every 300 frames,
whether it was shot, passed the camera or is still flying, so the field stays
full for the whole level. Not part of the game's menus: it lives apart from
data/ and is played only by the benchmarks and scripts/callgrind.sh.

Sprite files are named relative to the repository root, like the shipped
levels'. The generator is deterministic.

Usage: python3 bench/data/gen_stress.py
"""
import math
import os
import random

HERE = os.path.dirname(os.path.abspath(__file__))
REL = 'bench/data'

SPRITES = 160
LAST_FRAME = 1200
RESPAWN = 300


def write_cube(path):
    pts = [(x, y, z) for z in (1, -1) for (x, y) in ((1, 1), (-1, 1), (-1, -1), (1, -1))]
    lines = [(0, 1), (1, 2), (2, 3), (3, 0), (4, 5), (5, 6), (6, 7), (7, 4), (0, 4), (1, 5), (2, 6), (3, 7)]
    write_figure(path, 'cube', pts, lines)


def write_star(path):
    # Ten points round a ring, alternately out and in, with a spike front
    # and back: 10 ring lines and 10 spokes, 20 lines.
    pts = []
    for k in range(10):
        r = 1.0 if k % 2 == 0 else 0.45
        a = 2 * math.pi * k / 10
        pts.append((round(r * math.cos(a), 4), round(r * math.sin(a), 4), 0))
    pts.append((0, 0, 0.8))
    pts.append((0, 0, -0.8))
    lines = [(k, (k + 1) % 10) for k in range(10)]
    lines += [(k, 10 if k % 2 == 0 else 11) for k in range(10)]
    write_figure(path, 'star', pts, lines)


def write_figure(path, name, pts, lines):
    with open(path, 'w') as f:
        f.write('# %s (written by bench/data/gen_stress.py)\n' % name)
        f.write('points\n%d\n' % len(pts))
        for p in pts:
            f.write('%s %s %s\n' % p)
        f.write('end points\nlines\n%d\n' % len(lines))
        for a, b in lines:
            f.write('%d %d\n' % (a, b))
        f.write('end lines\n')


def transform(*components):
    out = 'transform\n'
    for c in components:
        out += c + '\n'
    return out + 'end transform\n'


def spawn(rng, frame, sprite):
    z = rng.uniform(300, 700)
    w = 524 / 65536 * z + 0.2  # world units per pixel at that depth
    x = rng.uniform(-140, 140) * w
    y = rng.uniform(-100, 100) * w
    speed = rng.uniform(0.4, 1.2)
    size = rng.choice((10, 12, 14))
    spin = (rng.randint(1, 3) / 256, rng.randint(0, 3) / 256, rng.randint(0, 2) / 256)
    turn = (rng.random(), rng.random(), rng.random())
    return (
        'frame %d\nsprite %d\nvisibility 1\nreinitialize 1\n' % (frame, sprite)
        + 'initial\n'
        + transform('tra %.2f %.2f %.2f' % (x, y, z))
        + transform('rot %.4f %.4f %.4f' % turn)
        + transform('scl %d %d %d' % (size, size, size))
        + 'end initial\n'
        + 'deltas\n'
        + transform('tra 0 0 %.3f' % -speed)
        + transform('rot %.8f %.8f %.8f' % spin)
        + transform()
        + 'end deltas\n'
    )


def write_level(path, sprites=SPRITES, last_frame=LAST_FRAME):
    """A stress level of `sprites` sprites, half cubes and half stars (the
    shapes must be written already); bench/slopes.py writes smaller ones."""
    rng = random.Random(20261214)
    half = sprites // 2
    changes = []
    # All at once in frame 1, then each again every RESPAWN frames, a few
    # per frame so that the respawns are spread out.
    for sprite in range(sprites):
        changes.append((1, sprite))
    for start in range(RESPAWN, last_frame, RESPAWN):
        for sprite in range(sprites):
            changes.append((start + sprite // 8, sprite))
    changes.sort()
    with open(path, 'w') as f:
        f.write('# Stress: %d sprites in view at once, respawned every %d frames\n' % (sprites, RESPAWN))
        f.write('# written by bench/data/gen_stress.py; not one of the game\'s levels\n')
        f.write('init\nmin fade depth 120\nmax fade depth 700\nlast frame %d\nmax targets 8\nscore 1\n' % last_frame)
        f.write('%s/cube %d\n%s/star %d\n' % (REL, half, REL, sprites - half))
        f.write('end init\nchanges\n')
        for frame, sprite in changes:
            f.write(spawn(rng, frame, sprite))
        f.write('end changes\n')


def main():
    write_cube(os.path.join(HERE, 'cube'))
    write_star(os.path.join(HERE, 'star'))
    write_level(os.path.join(HERE, 'level_stress'))


if __name__ == '__main__':
    main()
