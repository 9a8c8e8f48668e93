#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the shipped levels, the result levels "sucess" and "failure", and the
campaign files into the data directory.

Every sprite appearance is a "spawn": a change with reinitialize 1 that gives
the sprite a five-stage chain, outermost first:

  0  position      translate(pos), delta translate(vel)      straight flight
  1  orbit         rotate about one axis, delta = orbit rate  circling
  2  radius        translate(radius on x), identity
  3  attitude      rotate(orient), delta = spin rate          tumbling
  4  size          scale(size), identity

so a point of the shape is scaled, turned, pushed out to the orbit radius,
swung round the orbit and carried along the flight line. Rotation rates are
whole steps of 1/256 turn per frame (the finest the game resolves).

Sprites are recycled: each shape has a pool, and a spawn takes a pool sprite
whose previous appearance is over (it has passed the camera, or been hidden by
a visibility-0 change, plus time for an explosion to finish). A spawn that
does not fly into the camera gets a hide change at its "until" frame.

Sprite files are named relative to the data directory ("shapes/drone", "w"):
the game looks for them there when they are not in its working directory,
so the levels load from wherever the game is started.

Usage: python3 tools/gen_levels.py [DATA_DIR]   (default: data)
"""
import copy
import math
import os
import sys

SHAPES = "shapes/"
STEP = 1.0 / 256  # one table step of rotation, in turns
EXPLOSION = 110   # frames a shot sprite may still be exploding
WIDE = 2.0        # formations below are drawn small: x, y, radii and sizes grow by this


def fmt(v):
    s = "%.8f" % v
    s = s.rstrip("0").rstrip(".")
    return "0" if s in ("-0", "") else s


class Spawn:
    def __init__(self, frame, shape, pos, vel=(0, 0, 0), size=8.0, spin=(0, 0, 0),
                 orient=(0, 0, 0), orbit_axis="z", orbit_radius=0.0, orbit_start=0.0,
                 orbit_rate=0, until=None, extent=1.8, radius_rate=0.0, turn=None, restarts=()):
        self.frame, self.shape = frame, shape
        pos = (pos[0] * WIDE, pos[1] * WIDE, pos[2])
        vel = (vel[0] * WIDE, vel[1] * WIDE, vel[2])
        size, orbit_radius = size * WIDE, orbit_radius * WIDE
        self.pos, self.vel, self.size = pos, vel, size
        self.spin, self.orient = spin, orient
        self.orbit_axis, self.orbit_radius = orbit_axis, orbit_radius
        self.orbit_start, self.orbit_rate = orbit_start, orbit_rate
        self.until, self.extent = until, extent
        self.radius_rate = radius_rate * WIDE
        # turn = (frame, velocity): from that frame on the sprite flies the new
        # velocity; a sprite shot before then stays shot.
        # restarts: frames at which the same sprite is sent back to its start
        # (reinitialized: shot or not, it flies again).
        self.restarts = sorted(restarts)
        assert not self.restarts or (until is None and turn is None), "a restarted spawn flies into the camera"
        self.turn = None
        if turn is not None:
            self.turn = (turn[0], (turn[1][0] * WIDE, turn[1][1] * WIDE, turn[1][2]))

    def centre(self, t):
        """Where the sprite's centre is t frames after its first drawn frame."""
        a = 2 * math.pi * (self.orbit_start + self.orbit_rate * STEP * (t + 1))
        c, s = math.cos(a), math.sin(a)
        r = self.orbit_radius + self.radius_rate * (t + 1)
        off = {"z": (r * c, -r * s, 0), "y": (r * c, 0, r * s), "x": (r, 0, 0)}[self.orbit_axis]
        return tuple(p + o for p, o in zip(self.position(t + 1), off))

    def position(self, k):
        """The flight stage after k advances."""
        if self.turn is None or self.frame + k <= self.turn[0]:
            return tuple(p + v * k for p, v in zip(self.pos, self.vel))
        k0 = self.turn[0] - self.frame
        return tuple(p + v * k0 + w * (k - k0) for p, v, w in zip(self.pos, self.vel, self.turn[1]))

    def last_life(self):
        """The spawn as its last restart sends it off."""
        if not self.restarts:
            return self
        life = copy.copy(self)
        life.frame, life.restarts = self.restarts[-1], []
        return life

    def pass_frame(self, last):
        """First level frame in which some part of the sprite is at depth <= 0
        (the game then counts it as passed), or None."""
        reach = self.extent * self.size
        for t in range(0, last - self.frame + 1):
            if self.centre(t)[2] - reach < 0.5:
                return self.frame + 1 + t
        return None

    def turned(self):
        """The course change's stages: the flight stage where the sprite is at
        the turn, the others as the spawn set them."""
        initial, deltas = self.transforms()
        k = self.turn[0] - self.frame
        ax = {"x": 0, "y": 1, "z": 2}[self.orbit_axis]
        orbit = [0, 0, 0]
        orbit[ax] = (self.orbit_start + self.orbit_rate * STEP * k) % 1.0
        initial[0] = ("tra", self.position(k))
        initial[1] = ("rot", orbit)
        initial[2] = ("tra", (self.orbit_radius + self.radius_rate * k, 0, 0))
        initial[3] = ("rot", tuple((o + w * STEP * k) % 1.0 for o, w in zip(self.orient, self.spin)))
        deltas[0] = ("tra", self.turn[1])
        return initial, deltas

    def transforms(self):
        ax = {"x": 0, "y": 1, "z": 2}[self.orbit_axis]
        orbit0 = [0, 0, 0]
        orbit0[ax] = self.orbit_start
        orbitd = [0, 0, 0]
        orbitd[ax] = self.orbit_rate * STEP
        initial = [("tra", self.pos), ("rot", orbit0), ("tra", (self.orbit_radius, 0, 0)),
                   ("rot", self.orient), ("scl", (self.size,) * 3)]
        deltas = [("tra", self.vel), ("rot", orbitd),
                  ("tra", (self.radius_rate, 0, 0)) if self.radius_rate else None,
                  ("rot", tuple(k * STEP for k in self.spin)), None]
        return initial, deltas


def shape_path(shape):
    """Shapes live under shapes/; "glyph c" is the font's file for c."""
    if shape.startswith("glyph "):
        return shape[6:]
    return SHAPES + shape


def block(kind, values):
    if kind is None:
        return ["transform", "end transform"]
    return ["transform", "%s %s" % (kind, " ".join(fmt(v) for v in values)), "end transform"]


class Level:
    def __init__(self, name, comment, last_frame, max_targets, score, near, far):
        self.name, self.comment = name, comment
        self.last_frame, self.max_targets, self.score = last_frame, max_targets, score
        self.near, self.far = near, far
        self.spawns = []
        self.statics = []  # (frame, shape, pos, size, orient, spin, until)

    def add(self, *args, **kw):
        s = Spawn(*args, **kw)
        self.spawns.append(s)
        return s

    def write(self, path):
        # Lives: when each spawn takes its sprite and when it gives it back.
        order = sorted(range(len(self.spawns)), key=lambda i: self.spawns[i].frame)
        pools = {}      # shape -> list of frames at which each sprite is free again
        assigned = {}   # spawn index -> (shape, pool slot)
        hides = []      # (frame, spawn index)
        for i in order:
            s = self.spawns[i]
            passed = s.last_life().pass_frame(self.last_frame)
            until = s.until if s.until is not None else self.last_frame
            if passed is not None and passed <= until:
                free = passed + EXPLOSION
            else:
                if s.until is not None and s.until < self.last_frame:
                    hides.append((s.until, i))
                free = until + EXPLOSION
            pool = pools.setdefault(s.shape, [])
            slot = next((k for k, f in enumerate(pool) if f <= s.frame), None)
            if slot is None:
                slot = len(pool)
                pool.append(0)
            pool[slot] = free
            assigned[i] = (s.shape, slot)
        shapes = sorted(pools)
        base, n = {}, 0
        for sh in shapes:
            base[sh] = n
            n += len(pools[sh])

        def number(i):
            sh, slot = assigned[i]
            return base[sh] + slot

        turns = []
        for i in order:
            s = self.spawns[i]
            if s.turn is not None:
                passed = s.pass_frame(self.last_frame)
                assert passed is None or s.turn[0] < passed, "%s: a sprite turns after passing" % self.name
                turns.append((s.turn[0], i))
        events = [(self.spawns[i].frame, 0, i) for i in order] + [(f, 1, i) for f, i in hides]
        events += [(f, 0, i) for i in order for f in self.spawns[i].restarts]
        events += [(f, 2, i) for f, i in turns]
        events.sort(key=lambda e: (e[0], e[1], number(e[2])))

        out = ["# %s" % self.comment, "# written by tools/gen_levels.py", "init",
               "min fade depth %d" % self.near, "max fade depth %d" % self.far,
               "last frame %d" % self.last_frame, "max targets %d" % self.max_targets,
               "score %d" % self.score]
        out += ["%s %d" % (shape_path(sh), len(pools[sh])) for sh in shapes]
        out += ["end init", "changes"]
        for frame, kind, i in events:
            s = self.spawns[i]
            out += ["frame %d" % frame, "sprite %d" % number(i)]
            if kind in (0, 2):
                # A start brings the sprite back as new; a turn keeps it as
                # it is (a shot one stays shot).
                initial, deltas = s.transforms() if kind == 0 else s.turned()
                out += ["visibility 1", "reinitialize %d" % (kind == 0), "initial"]
                for k, v in initial:
                    out += block(k, v)
                out += ["end initial", "deltas"]
                for kv in deltas:
                    out += block(*(kv if kv else (None, None)))
                out += ["end deltas"]
            else:
                out += ["visibility 0", "reinitialize 0", "initial", "end initial", "deltas", "end deltas"]
        out.append("end changes")
        with open(path, "w") as f:
            f.write("\n".join(out) + "\n")
        return n


# ---------------------------------------------------------------- formations

def toward(pos, frames, aim=(0, 0, -40)):
    """Velocity that carries pos to the aim point (behind the camera) in frames."""
    return tuple((a - p) / frames for p, a in zip(pos, aim))


def incoming(L, frame, shape, pos, frames, size=8, spin=(1, 2, 0), aim=(0, 0, -40), **kw):
    return L.add(frame, shape, pos, toward(pos, frames, aim), size=size, spin=spin, **kw)


def crossing(L, frame, shape, n, y, z, speed, gap, size=8, spin=(0, 0, 0), orient=(0, 0.25, 0),
             from_left=True, dz=0.0, **kw):
    """A file of n sprites crossing the screen at depth z; returns the spawns.
    They enter off screen and are hidden once they are off the far side."""
    half = 1.28 * (z + 25) / WIDE  # half the screen's width at depth z, before widening
    spawns = []
    for k in range(n):
        x0 = -(half + 25 + k * gap) if from_left else half + 25 + k * gap
        vx = (speed if from_left else -speed) / WIDE
        travel = 2 * half + 50 + k * gap
        until = frame + int(travel * WIDE / speed) + 10
        spawns.append(L.add(frame, shape, (x0, y, z), (vx, 0, dz), size=size, spin=spin,
                            orient=orient, until=until, **kw))
    return spawns


def ring(L, frame, shape, n, centre, radius, rate, vel, size=7, spin=(0, 0, 0), until=None, axis="z",
         orient=(0, 0, 0), radius_rate=0.0):
    return [L.add(frame, shape, centre, vel, size=size, spin=spin, orbit_axis=axis, orbit_radius=radius,
                  orbit_start=k / n, orbit_rate=rate, until=until, orient=orient, radius_rate=radius_rate)
            for k in range(n)]


def vee(L, frame, shape, n, tip, gap, frames, size=8, **kw):
    """A V of n sprites led by the tip, all flying into the camera together."""
    spawns = []
    for k in range(n):
        side = 0 if k == 0 else (1 if k % 2 else -1)
        rank = (k + 1) // 2
        pos = (tip[0] + side * rank * gap, tip[1] - rank * gap * 0.3, tip[2] + rank * gap)
        aim = (side * rank * gap * 0.6, -rank * 3.0, -40)
        spawns.append(incoming(L, frame, shape, pos, frames, size=size, spin=(0, 0, 0), aim=aim, **kw))
    return spawns


# ---------------------------------------------------------------- the levels

def level_1():
    L = Level("level_1_scouts", "Scouts: slow drones drift in, alone and in small groups; learn to lock several "
              "before letting go", 2100, 8, 0, 120, 520)
    f = 60
    for k in range(3):  # three lone scouts, one after the other
        incoming(L, f + k * 120, "drone", ((-60, 0, 60)[k], (-20, 30, 0)[k], 420), 420, size=9, spin=(1, 1, 0))
    f = 560
    for k in range(4):  # a square of four, worth a volley of four
        x, y = (-40 if k % 2 else 40), (-30 if k < 2 else 30)
        incoming(L, f, "drone", (x, y, 430), 480, size=9, spin=(1, 0, 1), aim=(x * 0.3, y * 0.3, -40))
    f = 1080
    ring(L, f, "pyramid", 6, (0, 0, 400), 55, 1, (0, 0, -0.85), size=7, spin=(0, 1, 0))
    f = 1500
    for k in range(5):
        incoming(L, f + k * 30, "drone", (-80 + 40 * k, -40 + (k % 2) * 50, 420), 440, size=9, spin=(1, 2, 0),
                 aim=((-80 + 40 * k) * 0.4, 0, -40))
    return L


def level_2():
    L = Level("level_2_convoy", "Convoy: files of fighters cross the screen at several depths; catch a whole file "
              "while it is in view", 2400, 6, 0, 110, 500)
    f = 60
    crossing(L, f, "fighter", 4, -20, 170, 1.6, 45, size=8)
    crossing(L, f + 380, "fighter", 5, 35, 120, 1.4, 40, size=8, from_left=False, orient=(0, -0.25, 0))
    crossing(L, f + 760, "saucer", 6, -50, 220, 2.0, 45, size=7, spin=(0, 2, 0), orient=(0, 0, 0))
    crossing(L, f + 1150, "fighter", 6, 10, 150, 1.8, 38, size=8)
    crossing(L, f + 1150, "fighter", 4, 60, 260, 2.2, 55, size=8, from_left=False, orient=(0, -0.25, 0))
    for k in range(4):  # stragglers heading straight in
        incoming(L, f + 1700 + k * 90, "drone", ((-50, 60, -20, 30)[k], (20, -30, 40, 0)[k], 380), 360,
                 size=8, spin=(2, 1, 0))
    return L


def level_3():
    L = Level("level_3_swarm", "Swarm: rings of drones turn as they close in; a full ring is one big volley",
              2600, 8, 0, 120, 560)
    ring(L, 60, "drone", 8, (0, 0, 450), 70, 1, (0, 0, -0.9), size=7, spin=(1, 1, 0))
    ring(L, 620, "crystal", 6, (-60, -20, 420), 50, -1, (0.08, 0.02, -0.9), size=7, spin=(0, 2, 0))
    ring(L, 620, "drone", 6, (70, 30, 470), 45, 1, (-0.1, -0.03, -0.95), size=6, spin=(1, 0, 1))
    ring(L, 1250, "ring", 8, (0, 0, 460), 80, -1, (0, 0, -1.0), size=6, spin=(0, 1, 0))
    ring(L, 1250, "pyramid", 4, (0, 0, 520), 30, 2, (0, 0, -1.0), size=7, spin=(1, 0, 0))
    for k in range(6):
        incoming(L, 1900 + k * 50, "drone", (-100 + 40 * k, (-40, 40)[k % 2], 400), 380, size=7,
                 spin=(2, 1, 1), aim=((-100 + 40 * k) * 0.3, 0, -40))
    return L


def level_4():
    L = Level("level_4_minefield", "Minefield: mines hang at every depth while fast darts run at the camera; the darts "
              "must be caught before they pass", 2700, 6, 0, 90, 600)
    # A field of mines that drifts slowly towards the player.
    spots = [(-120, -60), (100, -70), (-30, 50), (60, 40), (-90, 20), (20, -20), (130, 60), (-140, 70),
             (0, 80), (80, -10)]
    for k, (x, y) in enumerate(spots):
        depth = 260 + 45 * (k % 5)
        L.add(60 + 25 * k, "mine", (x, y, depth + 200), (0, 0, -0.35), size=7, spin=(1, 1, 0), until=2500)
    for k in range(8):  # darts straight at the camera
        x, y = ((-60, 40, 0, -30, 70, -80, 20, 50)[k], (-30, 20, 50, -50, 0, 30, -10, -40)[k])
        incoming(L, 400 + k * 230, "dart", (x, y, 460), 150 + 10 * (k % 3), size=6, spin=(0, 0, 3))
    ring(L, 1300, "pyramid", 5, (0, 0, 480), 60, 1, (0, 0, -1.1), size=7, spin=(0, 2, 0))
    for k in range(3):
        incoming(L, 2100 + k * 60, "dart", ((-40, 0, 40)[k], (30, -40, 30)[k], 420), 130, size=6, spin=(0, 0, 3))
    return L


def level_5():
    L = Level("level_5_crossfire", "Crossfire: two formations cross each other at different depths while saucers "
              "weave through; lock limit five", 2800, 5, 0, 100, 520)
    for w in range(3):
        f = 60 + w * 800
        crossing(L, f, "fighter", 5, -40 + 20 * w, 150, 2.0, 34, size=8)
        crossing(L, f + 100, "fighter", 5, 50 - 20 * w, 260, 2.6, 48, size=8, from_left=False, orient=(0, -0.25, 0))
        ring(L, f + 250, "saucer", 3, (0, 0, 420), 60, 2, (0, 0, -1.2), size=7, spin=(0, 2, 0))
    for k in range(5):
        incoming(L, 2450 + k * 20, "dart", ((-60, 60, 0, -30, 30)[k], (-40, -40, 0, 40, 40)[k], 380), 170,
                 size=6, spin=(0, 0, 3))
    return L


def level_6():
    L = Level("level_6_carrier", "Carrier: a great carrier crosses slowly while its escorts circle it and its rocks "
              "tumble in", 3000, 6, 0, 120, 650)
    L.add(60, "carrier", (-250, -40, 330), (0.45, 0, -0.05), size=14, spin=(0, 0, 0), orient=(0.02, 0.04, 0),
          until=1400)
    ring(L, 60, "fighter", 6, (-250, -40, 330), 80, 2, (0.45, 0, -0.05), size=6, spin=(0, 0, 0), until=1400,
         axis="y", orient=(0, 0.25, 0))
    for k in range(7):
        incoming(L, 300 + k * 140, "rock", ((-90, 60, -20, 110, -120, 30, 0)[k], (40, -50, 0, 30, -20, 60, -60)[k],
                 450), 300 + 20 * (k % 3), size=9, spin=(1, 2, 1))
    L.add(1600, "carrier", (260, 30, 300), (-0.45, 0, -0.05), size=14, orient=(-0.02, -0.04, 0), until=2950)
    ring(L, 1600, "fighter", 6, (260, 30, 300), 80, -2, (-0.45, 0, -0.05), size=6, until=2950, axis="y",
         orient=(0, -0.25, 0))
    ring(L, 1700, "drone", 5, (0, -20, 480), 50, 1, (0, 0, -1.2), size=6, spin=(1, 1, 0))
    for k in range(4):
        incoming(L, 2300 + k * 80, "rock", ((-50, 80, -100, 10)[k], (-30, 30, 50, -60)[k], 420), 280, size=9,
                 spin=(2, 1, 0))
    return L


def level_7():
    L = Level("level_7_gauntlet", "Gauntlet: fast singles from every side, darts and rocks that must be caught in "
              "time; lock limit four", 3000, 4, 0, 80, 480)
    xs = [-90, 80, -30, 110, -120, 40, 0, -60, 90, -10, 60, -100, 20, 120, -40, 70]
    ys = [30, -50, 60, 10, -20, 50, -60, 0, 40, -40, -10, 60, -30, 20, 50, -50]
    for k in range(16):
        shape = "dart" if k % 3 else "rock"
        incoming(L, 60 + k * 150, shape, (xs[k], ys[k], 420), 140 + 15 * (k % 4), size=7 if shape == "dart" else 8,
                 spin=(0, 0, 3) if shape == "dart" else (2, 2, 1))
    for w in range(4):
        crossing(L, 300 + w * 640, "fighter", 4, (-60, 50, -20, 30)[w], 140, 3.2, 30, size=7,
                 from_left=(w % 2 == 0), orient=(0, 0.25 if w % 2 == 0 else -0.25, 0))
    vee(L, 2500, "fighter", 5, (0, -10, 430), 28, 220, size=7)
    return L


def level_8():
    L = Level("level_8_finale", "Finale: everything at once, the mothership's last stand; lock limit six",
              3600, 6, 0, 110, 600)
    vee(L, 60, "fighter", 7, (0, 0, 450), 30, 330, size=7)
    ring(L, 420, "drone", 8, (0, 0, 470), 75, -1, (0, 0, -1.1), size=6, spin=(1, 1, 0))
    crossing(L, 800, "saucer", 5, -60, 200, 2.4, 40, size=7, spin=(0, 3, 0), orient=(0, 0, 0))
    crossing(L, 900, "fighter", 5, 50, 130, 2.8, 34, size=7, from_left=False, orient=(0, -0.25, 0))
    for k in range(6):
        incoming(L, 1150 + k * 70, ("dart", "rock")[k % 2], ((-70, 60, -20, 90, -110, 20)[k],
                 (-30, 40, 60, -50, 10, -10)[k], 430), 170 + 20 * (k % 2), size=7, spin=(1, 1, 3))
    L.add(1650, "carrier", (-260, -50, 320), (0.5, 0, -0.04), size=14, orient=(0.02, 0.04, 0), until=2900)
    ring(L, 1650, "fighter", 6, (-260, -50, 320), 80, 2, (0.5, 0, -0.04), size=6, until=2900, axis="y",
         orient=(0, 0.25, 0))
    ring(L, 2000, "crystal", 6, (0, 40, 480), 60, 2, (0, -0.05, -1.3), size=6, spin=(0, 2, 0))
    for k in range(6):
        incoming(L, 2300 + k * 45, "dart", ((-50, 50, 0, -90, 90, 0)[k], (0, 0, -50, 40, 40, 60)[k], 400), 150,
                 size=6, spin=(0, 0, 3))
    ring(L, 2800, "saucer", 8, (0, 0, 500), 85, -2, (0, 0, -1.4), size=6, spin=(0, 2, 0))
    vee(L, 3000, "fighter", 7, (0, 10, 420), 26, 260, size=7)
    return L


# ---------------------------------------------------------------- the campaigns after the first

# Each of the four campaigns below teaches one idea in its first level,
# combines it with others in the two in the middle and tests everything in
# its last. Level names carry the campaign's letter, so the level menu lists
# them campaign by campaign after the first eight.

def column(L, frame, shape, n, lane, gap, frames, size=7, spin=(0, 0, 0), orient=(0, 0.25, 0), depth=460):
    """A convoy in single file: n sprites that enter one after the other, far
    away on the same lane, and come in slowly enough that the first is still
    there when the last appears."""
    return [L.add(frame + k * gap, shape, (lane[0], lane[1], depth),
                  toward((lane[0], lane[1], depth), frames, (lane[0] * 2.5, lane[1] * 2.5, -40)),
                  size=size, spin=spin, orient=orient) for k in range(n)]


def flares(L, frame, n, spots, frames=110, size=6, depth=420):
    """Decoys: flares that rush past the camera ahead of what they cover."""
    return [incoming(L, frame + 8 * k, "decoy", (spots[k % len(spots)][0], spots[k % len(spots)][1], depth), frames,
                     size=size, spin=(0, 0, 4)) for k in range(n)]


def level_e1():
    L = Level("level_e1_picket", "Picket: tankers come down the same lane one after another; wait for the last "
              "before letting go", 3000, 6, 0, 120, 520)
    lanes = [(-40, -20), (50, 30), (0, -40), (-60, 40)]
    for w, lane in enumerate(lanes):
        column(L, 60 + w * 700, "tanker", 6 if w else 4, lane, 25, 760, size=6)
    for k in range(4):
        incoming(L, 600 + k * 700, "pod", ((60, -70, 80, -20)[k], (-50, 60, 50, 70)[k], 400), 330, size=6,
                 spin=(1, 2, 0))
    return L


def level_e2():
    L = Level("level_e2_decoys", "Decoys: flares rush past the camera first; the interceptors behind them come in "
              "slowly and are worth the wait", 3300, 6, 0, 110, 540)
    spots = [(-60, -30), (50, 40), (10, -60), (-20, 50), (70, -10)]
    for w in range(5):
        f = 60 + w * 620
        flares(L, f, 3 + w % 2, spots[w:] + spots[:w])
        vee(L, f + 130, "interceptor", 5 if w < 3 else 6, ((-40, 40, 0, -30, 30)[w], (-10, 10, 20, -20, 0)[w], 470),
            26, 420, size=6)
    return L


def level_e3():
    L = Level("level_e3_tankers", "Tankers: slow tankers cross far away while quick interceptors cut in front; "
              "gather the tankers, pick the interceptors off in passing", 3600, 6, 0, 120, 560)
    for w in range(4):
        f = 60 + w * 850
        left = w % 2 == 0
        crossing(L, f, "tanker", 4, (-40, 30, -10, 40)[w], 260, 0.9, 50, size=5, orient=(0, 0, 0),
                 from_left=left)
        crossing(L, f + 260, "interceptor", 4, (40, -40, 50, -30)[w], 120, 3.0, 30, size=6,
                 orient=(0, 0.25 if not left else -0.25, 0), from_left=not left)
        flares(L, f + 500, 3, [(-50, 50), (60, -40), (0, 60)])
    for k in range(3):
        incoming(L, 3300 + k * 25, "pod", ((-60, 60, -20, 20)[k], (-20, 20, 40, -40)[k], 420), 250, size=6,
                 spin=(1, 2, 0))
    return L


def level_e4():
    L = Level("level_e4_convoy", "Convoy: the whole fleet, long files of tankers, decoys ahead of every escort and "
              "interceptor wings from both sides; lock limit eight", 4200, 8, 0, 120, 560)
    column(L, 60, "tanker", 6, (-30, -10), 60, 800, size=5)
    flares(L, 500, 3, [(-50, 40), (60, -30), (20, 60)])
    vee(L, 640, "interceptor", 7, (20, 0, 470), 24, 420, size=6)
    crossing(L, 1250, "tanker", 6, 30, 260, 1.0, 45, size=5, orient=(0, 0, 0))
    crossing(L, 1500, "interceptor", 5, -40, 130, 3.2, 28, size=6, orient=(0, 0.25, 0), from_left=False)
    # The second file waits for the crossing tankers to be gone, and the
    # flares for the file: a tanker has many lines and a flare near the
    # camera long ones, and together they overran the frame budget.
    column(L, 2550, "tanker", 5, (40, 30), 55, 760, size=5)
    vee(L, 2950, "interceptor", 5, (-20, -10, 470), 24, 420, size=6)
    flares(L, 3650, 2, [(-60, -40), (60, 40)])
    ring(L, 3700, "pod", 6, (0, 0, 480), 70, 1, (0, 0, -1.1), size=6, spin=(0, 2, 0))
    return L


def level_o1():
    L = Level("level_o1_carousel", "Carousel: rings of pods turn in place far off, then drift in; let the ring "
              "carry every pod under the crosshair", 3000, 8, 0, 120, 560)
    for w in range(4):
        f = 60 + w * 720
        n = 6 if w < 2 else 8
        ring(L, f, "pod", n, ((0, -40, 40, 0)[w], (0, 20, -20, 0)[w], 330), 60, (1, -1, 1, -2)[w],
             (0, 0, -0.3), size=6, spin=(0, 1, 0), until=f + 650)
    return L


def level_o2():
    L = Level("level_o2_spiral", "Spiral: beacons wind in towards the middle of a turning ring; for a moment they "
              "all line up, then wind out again", 3300, 8, 0, 120, 560)
    for w in range(4):
        f = 60 + w * 800
        n = (6, 8, 8, 8)[w]
        cx, cy = (0, -30, 30, 0)[w], (0, 20, -10, 0)[w]
        # The radius shrinks through zero at about 400 frames and grows on
        # the other side: the swarm is in one spot only then.
        ring(L, f, "beacon", n, (cx, cy, 360), 100, (1, -1, 2, -2)[w], (0, 0, -0.25), size=6,
             until=f + 760, radius_rate=-0.25)
    return L


def level_o3():
    L = Level("level_o3_moons", "Moons: pods circle tankers crossing the screen, and a corkscrew of beacons bores "
              "in; orbits on the move", 3600, 6, 0, 120, 600)
    for w in range(3):
        f = 60 + w * 1100
        left = w % 2 == 0
        x0 = -230 if left else 230
        vx = 0.45 if left else -0.45
        L.add(f, "tanker", (x0, (-30, 20, 0)[w], 320), (vx, 0, -0.05), size=6, until=f + 1000)
        ring(L, f, "pod", 5, (x0, (-30, 20, 0)[w], 320), 55, 2 if left else -2, (vx, 0, -0.05), size=5,
             until=f + 1000, axis="y", spin=(0, 2, 0))
        ring(L, f + 450, "beacon", 6, ((40, -40, 0)[w], (10, -10, 20)[w], 480), 45, 3, (0, 0, -1.0), size=5)
    return L


def level_o4():
    L = Level("level_o4_maelstrom", "Maelstrom: spirals, carousels and moons turn together, some of them the wrong "
              "way round", 4200, 8, 0, 120, 600)
    ring(L, 60, "pod", 8, (0, 0, 340), 65, 2, (0, 0, -0.3), size=6, spin=(0, 1, 0), until=700)
    ring(L, 700, "beacon", 8, (-20, 10, 360), 100, -2, (0, 0, -0.25), size=5, until=1460, radius_rate=-0.25)
    L.add(1300, "tanker", (-230, 30, 320), (0.45, 0, -0.05), size=6, until=2300)
    ring(L, 1300, "pod", 6, (-230, 30, 320), 55, 2, (0.45, 0, -0.05), size=5, until=2300, axis="y",
         spin=(0, 2, 0))
    ring(L, 1800, "beacon", 6, (30, -20, 480), 45, -3, (0, 0, -1.0), size=5)
    ring(L, 2400, "pod", 8, (30, 0, 360), 100, 2, (0, 0, -0.25), size=6, until=3160, radius_rate=-0.25)
    ring(L, 2500, "crystal", 6, (-40, 10, 330), 50, -1, (0, 0, -0.3), size=5, spin=(0, 2, 0), until=3200)
    ring(L, 3250, "beacon", 8, (0, 0, 360), 100, 2, (0, 0, -0.25), size=5, until=4000, radius_rate=-0.25)
    return L


def level_s1():
    L = Level("level_s1_dusk", "Dusk: the dark ends close to the camera; drones surface out of it and must be "
              "gathered in the little space left", 3000, 6, 0, 40, 260)
    for w in range(6):
        f = 60 + w * 470
        n = (4, 4, 5, 5, 6, 6)[w]
        for k in range(n):
            a = 2 * math.pi * k / n
            x, y = 45 * math.cos(a) + (-20, 20, 0, -30, 30, 0)[w], 35 * math.sin(a)
            incoming(L, f + 6 * k, "drone", (x, y, 380), 700, size=7, spin=(1, 1, 0),
                     aim=(x * 0.6, y * 0.6, -40))
    return L


def level_s2():
    L = Level("level_s2_lanterns", "Lanterns: beacons swing out of the dark and sink back into it on wide loops; "
              "catch a group while it is up", 3300, 6, 0, 60, 300)
    for w in range(5):
        f = 60 + w * 620
        n = (4, 5, 5, 6, 6)[w]
        # Loops in the x-z plane: each beacon comes within sight for a while
        # at the near side of its loop, then goes back into the dark.
        for k in range(n):
            L.add(f + 4 * k, "beacon", (-60 + 120 * k / max(1, n - 1), (-30, 30, 0, -20, 20)[w], 360),
                  (0, 0, 0), size=5, orbit_axis="y", orbit_radius=90, orbit_start=0.0, orbit_rate=-1,
                  until=f + 560, extent=0.0)
    return L


def level_s3():
    L = Level("level_s3_ambush", "Ambush: interceptors flash in out of nowhere close by and vanish three seconds "
              "later; be quick", 3600, 5, 0, 80, 420)
    spots = [(-60, -30), (50, 30), (-30, 50), (60, -40), (0, 0), (-70, 40), (40, -10), (-10, -50)]
    for w in range(14):
        f = 60 + w * 250
        cx, cy = spots[w % 8]
        n = 3 + w % 3
        for k in range(n):
            L.add(f, "interceptor", (cx + 14 * (k - (n - 1) / 2), cy + 6 * (k % 2), 200), (0, 0, -0.1), size=5,
                  orient=(0, 0, 0), until=f + 190)
    return L


def level_s4():
    L = Level("level_s4_blackout", "Blackout: everything comes out of the dark, surfacing drones, swinging "
              "lanterns and ambushes", 4200, 6, 0, 40, 280)
    for w in range(3):
        f = 60 + w * 400
        for k in range(5):
            a = 2 * math.pi * k / 5
            x, y = 45 * math.cos(a), 35 * math.sin(a)
            incoming(L, f + 6 * k, "drone", (x, y, 380), 650, size=5, spin=(1, 1, 0), aim=(x * 0.6, y * 0.6, -40))
    for w in range(3):
        f = 1300 + w * 500
        for k in range(5):
            L.add(f + 4 * k, "beacon", (-60 + 30 * k, (-20, 20, 0)[w], 360), (0, 0, 0), size=5, orbit_axis="y",
                  orbit_radius=90, orbit_start=0.0, orbit_rate=-1, until=f + 480, extent=0.0)
    spots = [(-50, -30), (50, 30), (-30, 40), (40, -30), (0, 10), (-60, 20)]
    for w in range(6):
        f = 2900 + w * 210
        n = 4 + w % 2
        for k in range(n):
            L.add(f, "interceptor", (spots[w][0] + 14 * (k - (n - 1) / 2), spots[w][1], 180), (0, 0, -0.1),
                  size=5, until=f + 190)
    return L


def level_g1():
    L = Level("level_g1_pairs", "Pairs: interceptors and darts run at the camera two by two; lock limit two, so "
              "every pair caught is worth twice two singles", 3000, 2, 0, 100, 480)
    spots = [(-60, -20), (50, 30), (-20, 50), (70, -40), (0, -50), (-70, 40), (30, 10), (-40, -40)]
    for k in range(24):
        f = 60 + k * 115
        x, y = spots[k % 8]
        shape = "interceptor" if k % 3 else "dart"
        for j in range(2):
            incoming(L, f, shape, (x + (j * 2 - 1) * 14, y, 420), 230, size=6, spin=(0, 0, 2),
                     aim=(x * 0.3 + (j * 2 - 1) * 30, y * 0.3, -40))
    return L


def carrier_parts(L, frame, centre, vel, split, size=9, until=None):
    """A carrier flown as its three parts, which split apart at frame split."""
    x, y, z = centre
    # Offsets of the parts' centres in shape units (each file is centred on
    # its own box: the bow is 2.8 long, the stern 2.5, the bridge 2.3 tall).
    parts = [("carrier_bow", (1.4, 0), (0.25, -0.1, 0)), ("carrier_stern", (-1.25, 0), (-0.25, 0.1, 0)),
             ("carrier_bridge", (-0.6, -1.65), (0, -0.25, 0))]
    out = []
    for shape, (ox, oy), push in parts:
        v2 = (vel[0] + push[0], vel[1] + push[1], vel[2])
        out.append(L.add(frame, shape, (x + ox * size, y + oy * size, z), vel, size=size, until=until,
                         turn=(split, v2), extent=1.5))
    return out


def level_g2():
    L = Level("level_g2_breakup", "Breakup: a carrier crosses whole, then splits into bow, stern and bridge that "
              "fly apart; catch them while they are still together", 3600, 4, 0, 120, 600)
    for w in range(4):
        f = 60 + w * 850
        left = w % 2 == 0
        x0, vx = (-200, 0.5) if left else (200, -0.5)
        y = (-20, 30, 0, -30)[w]
        carrier_parts(L, f, (x0, y, 280), (vx, 0, -0.05), f + 420, until=f + 800)
        ring(L, f + 200, "cluster", 3 + w % 2, ((30, -30, 40, -40)[w], -y, 440), 40, 1, (0, 0, -1.0), size=5,
             spin=(1, 1, 0))
    return L


def level_g3():
    L = Level("level_g3_reinforce", "Reinforcements: the same squadron is sent back to its start every six seconds "
              "in mid-flight, the ones you shot restored with it; take it whole before it is sent back", 3600, 5, 0,
              120, 560)
    # One V whose five sprites are reinitialized again and again before they
    # reach the camera: the same sprites, shot or not, fly again.
    restarts = [60 + 360 * k for k in range(1, 10)]
    for s in vee(L, 60, "interceptor", 5, (0, -10, 460), 26, 470, size=6):
        s.restarts = restarts
    for w in range(4):
        ring(L, 300 + w * 800, "cluster", 4, ((0, 40, -40, 0)[w], 30, 440), 45, 1, (0, 0, -1.0), size=5,
             spin=(1, 1, 0))
    return L


def level_g4():
    L = Level("level_g4_siege", "Siege: carriers break up among their pods, V squadrons follow them and darts run in "
              "pairs; lock limit six", 4500, 6, 0, 110, 560)
    for w in range(3):
        f = 60 + w * 1400
        left = w % 2 == 0
        x0, vx = (-200, 0.5) if left else (200, -0.5)
        y = (-20, 30, 0)[w]
        carrier_parts(L, f, (x0, y, 280), (vx, 0, -0.05), f + 420, until=f + 800)
        ring(L, f, "pod", 3, (x0, y, 300), 45, 2 if left else -2, (vx, 0, -0.05), size=4, until=f + 800, axis="y",
             spin=(0, 2, 0))
        vee(L, f + 700, "interceptor", 5, (0, -10, 460), 24, 420, size=6)
        vee(L, f + 1000, "interceptor", 5, (0, -10, 460), 24, 420, size=6)
    spots = [(-60, -20), (50, 30), (-20, 50), (70, -40), (0, -50), (-70, 40)]
    for k in range(12):
        f = 400 + k * 340
        x, y = spots[k % 6]
        for j in range(2):
            incoming(L, f, "dart", (x + (j * 2 - 1) * 14, y, 420), 230, size=6, spin=(0, 0, 2),
                     aim=(x * 0.3 + (j * 2 - 1) * 30, y * 0.3, -40))
    return L


NEW_LEVELS = [level_e1, level_e2, level_e3, level_e4, level_o1, level_o2, level_o3, level_o4,
              level_s1, level_s2, level_s3, level_s4, level_g1, level_g2, level_g3, level_g4]


def word(L, frame, text, y, z, size, until, vz=-0.2):
    """Glyph files as sprites: text centred on x = 0 at size units per glyph
    unit, the letters appearing one after the other."""
    adv = {c: 3.5 for c in "ckn"}
    adv.update({c: 3.0 for c in "fjrsvx"})
    adv.update({"t": 2.5, "i": 2.0, "l": 2.0})
    x = -(sum(adv.get(c, 4.0) for c in text) - 1.0) * size / 2
    for k, c in enumerate(text):
        L.add(frame + 6 * k, "glyph " + c, (x, y, z), (0, 0, vz), size=size, until=until, extent=0.0)
        x += adv.get(c, 4.0) * size


def result_levels():
    win = Level("sucess", "Shown after a won level: the word win above a check mark of rings", 240, 8, 0, 150, 400)
    word(win, 1, "win", -39, 140, 7, 239, vz=-0.1)
    short = [(-80 + 50 * k / 3, 40 + 50 * k / 3) for k in range(4)]
    long = [(-30 + 125 * k / 6, 90 - 100 * k / 6) for k in range(1, 7)]
    for k, (x, y) in enumerate(short + long):
        win.add(1 + 4 * k, "ring", (x, y, 300), (0, 0, -0.4), size=6, spin=(0, 2, 0), until=239)
    lose = Level("failure", "Shown after a lost level: the word lost above a cross of mines", 240, 8, 0, 150, 400)
    word(lose, 1, "lost", -39, 140, 7, 239, vz=-0.1)
    for k in range(-3, 4):
        for sx in ((1, -1) if k else (1,)):
            lose.add(1 + 4 * abs(k), "mine", (sx * k * 22, 45 + k * 18, 300), (0, 0, -0.4), size=6,
                     spin=(1, 1, 0), until=239)
    return [win, lose]


CAMPAIGNS = {
    "campaign_cadet": ["level_1_scouts", "level_2_convoy", "level_3_swarm", "level_4_minefield"],
    "campaign_veteran": ["level_5_crossfire", "level_6_carrier", "level_7_gauntlet", "level_8_finale"],
    "campaign_tour": ["level_1_scouts", "level_2_convoy", "level_3_swarm", "level_4_minefield",
                      "level_5_crossfire", "level_6_carrier", "level_7_gauntlet", "level_8_finale"],
    "campaign_escort": ["level_e1_picket", "level_e2_decoys", "level_e3_tankers", "level_e4_convoy"],
    "campaign_orbits": ["level_o1_carousel", "level_o2_spiral", "level_o3_moons", "level_o4_maelstrom"],
    "campaign_shadows": ["level_s1_dusk", "level_s2_lanterns", "level_s3_ambush", "level_s4_blackout"],
    "campaign_siege": ["level_g1_pairs", "level_g2_breakup", "level_g3_reinforce", "level_g4_siege"],
}
# The whole game in one run: the first eight, then each new campaign in turn.
CAMPAIGNS["campaign_marathon"] = (CAMPAIGNS["campaign_tour"] + CAMPAIGNS["campaign_escort"] +
                                  CAMPAIGNS["campaign_orbits"] + CAMPAIGNS["campaign_shadows"] +
                                  CAMPAIGNS["campaign_siege"])

# Scores to reach: set from the reachable maxima that check_levels reports,
# from under half of it in the first level to about three fifths in the last,
# always well above what single shots at every sprite would give.
SCORES = {
    "level_1_scouts": 40, "level_2_convoy": 70, "level_3_swarm": 150, "level_4_minefield": 75,
    "level_5_crossfire": 120, "level_6_carrier": 80, "level_7_gauntlet": 72, "level_8_finale": 220,
    # The four later campaigns: set from the bots' scores (docs/levels.md), so
    # that a player who locks three at a time wins each campaign's first two
    # levels and loses its last two, and the single shots never win.
    "level_e1_picket": 45, "level_e2_decoys": 105, "level_e3_tankers": 90, "level_e4_convoy": 200,
    "level_o1_carousel": 55, "level_o2_spiral": 80, "level_o3_moons": 125, "level_o4_maelstrom": 230,
    "level_s1_dusk": 55, "level_s2_lanterns": 68, "level_s3_ambush": 165, "level_s4_blackout": 190,
    "level_g1_pairs": 70, "level_g2_breakup": 70, "level_g3_reinforce": 200, "level_g4_siege": 260,
}


def main():
    data = sys.argv[1] if len(sys.argv) > 1 else "data"
    levels = [level_1(), level_2(), level_3(), level_4(), level_5(), level_6(), level_7(), level_8()]
    levels += [make() for make in NEW_LEVELS]
    for L in levels:
        L.score = SCORES.get(L.name, 0)
    for L in levels + result_levels():
        n = L.write(os.path.join(data, L.name))
        print("%s: %d sprites, %d spawns, %.1f s" % (L.name, n, len(L.spawns), L.last_frame / 60.0))
    for name, names in CAMPAIGNS.items():
        with open(os.path.join(data, name), "w") as f:
            f.write("# written by tools/gen_levels.py\n" + "\n".join(names) + "\n")


if __name__ == "__main__":
    main()
