#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the sprite shapes under data/shapes/: figure files centred on their
origin (so that their explosions burst evenly), about one to three units in
radius; levels scale them with "scl". Noses point to -z, towards the camera.

Usage: python3 tools/gen_shapes.py [DATA_DIR]   (default: data)
"""
import math
import os
import sys


class Shape:
    def __init__(self):
        self.points, self.index, self.lines = [], {}, set()

    def point(self, p):
        p = tuple(round(float(v), 3) + 0.0 for v in p)
        if p not in self.index:
            self.index[p] = len(self.points)
            self.points.append(p)
        return self.index[p]

    def line(self, a, b):
        ia, ib = self.point(a), self.point(b)
        if ia != ib and (ia, ib) not in self.lines and (ib, ia) not in self.lines:
            self.lines.add((ia, ib))

    def poly(self, corners, closed=False):
        for a, b in zip(corners, corners[1:]):
            self.line(a, b)
        if closed:
            self.line(corners[-1], corners[0])

    def centred(self):
        # Centre the bounding box on the origin: the explosion's centre.
        lo = [min(p[k] for p in self.points) for k in range(3)]
        hi = [max(p[k] for p in self.points) for k in range(3)]
        mid = [(a + b) / 2 for a, b in zip(lo, hi)]
        return [tuple(round(v - m, 3) + 0.0 for v, m in zip(p, mid)) for p in self.points]

    def text(self, title):
        out = ["# %s" % title, "points", str(len(self.points))]
        out += ["%g %g %g" % p for p in self.centred()]
        lines = sorted(self.lines)
        out += ["end points", "lines", str(len(lines))]
        out += ["%d %d" % l for l in lines]
        out.append("end lines")
        return "\n".join(out) + "\n"


def circle(r, n, plane="xy", offset=0.0, phase=0.0):
    pts = []
    for i in range(n):
        a = 2 * math.pi * (i + phase) / n
        c, s = r * math.cos(a), r * math.sin(a)
        pts.append({"xy": (c, s, offset), "xz": (c, offset, s), "yz": (offset, c, s)}[plane])
    return pts


def fighter():
    s = Shape()
    nose, tail = (0, 0, -1.6), (0, 0, 1.0)
    wl, wr = (-1.7, 0.2, 0.9), (1.7, 0.2, 0.9)
    fin, cockpit = (0, -0.8, 1.0), (0, -0.35, -0.3)
    s.poly([nose, wl, tail, wr, nose])
    s.poly([nose, cockpit, fin, tail])
    s.poly([wl, (-1.7, -0.5, 1.1)])
    s.poly([wr, (1.7, -0.5, 1.1)])
    s.line(cockpit, tail)
    return s


def drone():
    s = Shape()
    r = 1.0
    axes = [(r, 0, 0), (-r, 0, 0), (0, r, 0), (0, -r, 0), (0, 0, r), (0, 0, -r)]
    for i, a in enumerate(axes):
        for b in axes[i + 1:]:
            if any(x != 0 and x == -y for x, y in zip(a, b)):
                continue
            s.line(a, b)
    return s


def mine():
    s = Shape()
    for plane in ("xy", "xz", "yz"):
        s.poly(circle(0.7, 8, plane), closed=True)
    for d in [(1, 0, 0), (-1, 0, 0), (0, 1, 0), (0, -1, 0), (0, 0, 1), (0, 0, -1)]:
        s.line(tuple(0.7 * v for v in d), tuple(1.5 * v for v in d))
    return s


def rock():
    # An icosahedron with its corners pushed in and out a little.
    s = Shape()
    g = (1 + 5 ** 0.5) / 2
    base = []
    for a in (-1, 1):
        for b in (-g, g):
            base += [(0, a, b), (a, b, 0), (b, 0, a)]
    bumps = [1.0, 0.8, 1.15, 0.9, 1.05, 0.75, 1.2, 0.95, 0.85, 1.1, 0.8, 1.0]
    norm = (1 + g * g) ** 0.5
    pts = [tuple(1.3 * k * v / norm for v in p) for p, k in zip(base, bumps)]
    for i in range(12):
        for j in range(i + 1, 12):
            d = sum((x - y) ** 2 for x, y in zip(base[i], base[j]))
            if abs(d - 4) < 1e-6:
                s.line(pts[i], pts[j])
    return s


def ring():
    s = Shape()
    outer, inner = circle(1.6, 16, "xy"), circle(1.1, 16, "xy")
    s.poly(outer, closed=True)
    s.poly(inner, closed=True)
    for i in range(0, 16, 2):
        s.line(outer[i], inner[i])
    return s


def pyramid():
    s = Shape()
    top = (0, -1.2, 0)
    base = [(-1, 0.8, -1), (1, 0.8, -1), (1, 0.8, 1), (-1, 0.8, 1)]
    s.poly(base, closed=True)
    for b in base:
        s.line(top, b)
    return s


def carrier():
    # A long hull along x with a flight deck and a bridge tower.
    s = Shape()
    hx, hy, hz = 3.0, 0.5, 0.8
    bottom = [(-hx + 0.6, hy, -hz + 0.3), (hx - 0.6, hy, -hz + 0.3), (hx - 0.6, hy, hz - 0.3), (-hx + 0.6, hy, hz - 0.3)]
    deck = [(-hx, -hy, -hz), (hx, -hy, -hz), (hx, -hy, hz), (-hx, -hy, hz)]
    s.poly(bottom, closed=True)
    s.poly(deck, closed=True)
    for a, b in zip(bottom, deck):
        s.line(a, b)
    s.line((hx + 0.8, -hy, 0), deck[1])
    s.line((hx + 0.8, -hy, 0), deck[2])
    tower = [(0.6, -hy, -0.3), (1.4, -hy, -0.3), (1.4, -hy, 0.3), (0.6, -hy, 0.3)]
    top = [(0.7, -1.5, -0.2), (1.3, -1.5, -0.2), (1.3, -1.5, 0.2), (0.7, -1.5, 0.2)]
    s.poly(top, closed=True)
    for a, b in zip(tower, top):
        s.line(a, b)
    s.line((-2.4, -hy, 0), (-0.2, -hy, 0))
    return s


def dart():
    s = Shape()
    nose, tail = (0, 0, -2.0), (0, 0, 1.2)
    fins = [(0.7, 0, 1.2), (-0.7, 0, 1.2), (0, 0.7, 1.2), (0, -0.7, 1.2)]
    s.line(nose, tail)
    for f in fins:
        s.line(f, (0, 0, 0.2))
        s.line(f, tail)
    return s


def saucer():
    s = Shape()
    rim = circle(1.8, 12, "xz")
    top, bottom = (0, -0.7, 0), (0, 0.4, 0)
    dome = circle(0.6, 6, "xz", offset=-0.35)
    s.poly(rim, closed=True)
    s.poly(dome, closed=True)
    for i, p in enumerate(rim):
        if i % 2 == 0:
            s.line(p, dome[i // 2])
        else:
            s.line(p, bottom)
    for d in dome:
        s.line(d, top)
    return s


def crystal():
    s = Shape()
    mid = circle(0.9, 6, "xz")
    top, bottom = (0, -1.8, 0), (0, 1.8, 0)
    s.poly(mid, closed=True)
    for p in mid:
        s.line(p, top)
        s.line(p, bottom)
    return s


def tanker():
    # A fat fuselage along x (octagonal rings) carrying two fuel drums, with
    # a tail fin: slow, big, a convoy's prize.
    s = Shape()
    stations = [(-2.6, 0.35), (-2.0, 0.7), (1.6, 0.7), (2.4, 0.3)]
    rings = []
    for x, r in stations:
        ring_pts = [(x, p[1], p[2]) for p in circle(r, 8, "yz")]
        s.poly(ring_pts, closed=True)
        rings.append(ring_pts)
    for a, b in zip(rings, rings[1:]):
        for i in range(0, 8, 2):
            s.line(a[i], b[i])
    for x0 in (-1.2, 0.5):
        top = [(x0 + p[0], p[1], p[2]) for p in circle(0.45, 6, "xz", offset=-0.7)]
        s.poly(top, closed=True)
        for p in top[::2]:
            s.line(p, (p[0], -1.4, p[2]))
        s.poly([(x0 + p[0], -1.4, p[2]) for p in circle(0.45, 6, "xz")], closed=True)
    s.poly([(2.0, -0.7, 0), (2.6, -1.5, 0), (2.9, -1.5, 0), (2.4, -0.3, 0)])
    return s


def interceptor():
    # Forward-swept wings, canards and twin fins: sharp and quick.
    s = Shape()
    nose, tail = (0, 0, -2.0), (0, 0, 1.2)
    s.line(nose, tail)
    for side in (-1, 1):
        root_f, root_b = (side * 0.3, 0, 0.2), (side * 0.3, 0, 1.0)
        tip_f, tip_b = (side * 1.9, 0, -0.4), (side * 1.9, 0, 0.1)
        s.poly([root_f, tip_f, tip_b, root_b])
        s.poly([(side * 0.2, 0, -1.2), (side * 0.8, 0, -0.9), (side * 0.2, 0, -0.8)])
        s.poly([(side * 0.3, 0, 0.7), (side * 0.6, -0.9, 1.3), (side * 0.5, -0.9, 1.0), (side * 0.3, 0, 1.2)])
    s.poly([nose, (0, -0.4, -0.6), (0, -0.3, 0.4), tail])
    return s


def decoy():
    # A flare: an eight-pointed burst about a small square, flat to the camera.
    s = Shape()
    core = circle(0.35, 4, "xy", phase=0.5)
    s.poly(core, closed=True)
    for i in range(8):
        a = 2 * math.pi * i / 8
        r = 1.5 if i % 2 == 0 else 0.9
        tip = (r * math.cos(a), r * math.sin(a), 0)
        s.line(tip, (0.35 * math.cos(a + 0.4), 0.35 * math.sin(a + 0.4), 0))
        s.line(tip, (0.35 * math.cos(a - 0.4), 0.35 * math.sin(a - 0.4), 0))
    return s


def pod():
    # A capsule along z: two cones on a hexagonal barrel, with a band.
    s = Shape()
    front, back = circle(0.7, 6, "xy", offset=-0.8), circle(0.7, 6, "xy", offset=0.8)
    s.poly(front, closed=True)
    s.poly(back, closed=True)
    s.poly(circle(0.85, 6, "xy"), closed=True)
    for a, m, b in zip(front, circle(0.85, 6, "xy"), back):
        s.poly([a, m, b])
        s.line(a, (0, 0, -1.8))
        s.line(b, (0, 0, 1.8))
    return s


def beacon():
    # A mast on a tripod with a diamond lamp and two rings of signal.
    s = Shape()
    foot, head = (0, 1.6, 0), (0, -0.8, 0)
    s.line(foot, head)
    for p in circle(0.9, 3, "xz", offset=1.6):
        s.line(p, (0, 0.8, 0))
    lamp = [(0.45, -1.2, 0), (0, -1.2, 0.45), (-0.45, -1.2, 0), (0, -1.2, -0.45)]
    s.poly(lamp, closed=True)
    for p in lamp:
        s.line(p, head)
        s.line(p, (0, -1.7, 0))
    s.poly(circle(1.1, 12, "xy", offset=0.0), closed=True)
    return s


def cluster():
    # Four small spiked mines on the corners of a tetrahedron, tied together.
    s = Shape()
    centres = [(0.9, 0.9, 0.9), (-0.9, -0.9, 0.9), (-0.9, 0.9, -0.9), (0.9, -0.9, -0.9)]
    for c in centres:
        sq = [(c[0] + p[0], c[1] + p[1], c[2]) for p in circle(0.35, 4, "xy")]
        s.poly(sq, closed=True)
        for p in sq:
            s.line(p, (c[0], c[1], c[2] - 0.45))
            s.line(p, (c[0], c[1], c[2] + 0.45))
    for i in range(4):
        for j in range(i + 1, 4):
            a, b = centres[i], centres[j]
            s.line(tuple(x + (y - x) * 0.2 for x, y in zip(a, b)), tuple(x + (y - x) * 0.8 for x, y in zip(a, b)))
    return s


# The breakup carrier comes in three parts that fly together as one ship
# (bow at +x, stern at -x, bridge above between them) and then drift apart.
def carrier_bow():
    s = Shape()
    deck = [(-1.0, -0.5, -0.8), (0.6, -0.5, -0.8), (1.8, -0.5, 0), (0.6, -0.5, 0.8), (-1.0, -0.5, 0.8)]
    keel = [(-1.0, 0.5, -0.5), (0.5, 0.5, -0.5), (1.2, 0.5, 0), (0.5, 0.5, 0.5), (-1.0, 0.5, 0.5)]
    s.poly(deck, closed=True)
    s.poly(keel, closed=True)
    for a, b in zip(deck, keel):
        s.line(a, b)
    s.line((-1.0, -0.5, 0), (1.4, -0.5, 0))
    return s


def carrier_stern():
    s = Shape()
    deck = [(-1.0, -0.5, -0.8), (1.0, -0.5, -0.8), (1.0, -0.5, 0.8), (-1.0, -0.5, 0.8)]
    keel = [(-0.8, 0.5, -0.5), (1.0, 0.5, -0.5), (1.0, 0.5, 0.5), (-0.8, 0.5, 0.5)]
    s.poly(deck, closed=True)
    s.poly(keel, closed=True)
    for a, b in zip(deck, keel):
        s.line(a, b)
    for z in (-0.4, 0.4):  # two engine nozzles at the back
        s.poly([(-1.0 + p[2] * 0 - 0.0, p[1], z + p[0]) for p in circle(0.3, 6, "xy")], closed=True)
        s.poly([(-1.5, p[1] * 1.3, z + p[0] * 1.3) for p in circle(0.3, 6, "xy")], closed=True)
        for a, b in zip(circle(0.3, 6, "xy")[::2], circle(0.39, 6, "xy")[::2]):
            s.line((-1.0, a[1], z + a[0]), (-1.5, b[1], z + b[0]))
    return s


def carrier_bridge():
    s = Shape()
    base = [(-0.5, 1.0, -0.4), (0.5, 1.0, -0.4), (0.5, 1.0, 0.4), (-0.5, 1.0, 0.4)]
    top = [(-0.4, -0.4, -0.3), (0.4, -0.4, -0.3), (0.4, -0.4, 0.3), (-0.4, -0.4, 0.3)]
    s.poly(base, closed=True)
    s.poly(top, closed=True)
    for a, b in zip(base, top):
        s.line(a, b)
    s.line((0, -0.4, 0), (0, -1.3, 0))  # the mast with its radar bar
    s.line((-0.5, -1.1, 0), (0.5, -1.1, 0))
    return s


SHAPES = {
    "fighter": fighter, "drone": drone, "mine": mine, "rock": rock, "ring": ring,
    "pyramid": pyramid, "carrier": carrier, "dart": dart, "saucer": saucer, "crystal": crystal,
    "tanker": tanker, "interceptor": interceptor, "decoy": decoy, "pod": pod, "beacon": beacon,
    "cluster": cluster, "carrier_bow": carrier_bow, "carrier_stern": carrier_stern,
    "carrier_bridge": carrier_bridge,
}


def main():
    data = sys.argv[1] if len(sys.argv) > 1 else "data"
    folder = os.path.join(data, "shapes")
    os.makedirs(folder, exist_ok=True)
    for name, make in SHAPES.items():
        with open(os.path.join(folder, name), "w") as f:
            f.write(make().text("%s (written by tools/gen_shapes.py)" % name))


if __name__ == "__main__":
    main()
