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
                 orbit_rate=0, until=None, extent=1.8):
        self.frame, self.shape = frame, shape
        pos = (pos[0] * WIDE, pos[1] * WIDE, pos[2])
        vel = (vel[0] * WIDE, vel[1] * WIDE, vel[2])
        size, orbit_radius = size * WIDE, orbit_radius * WIDE
        self.pos, self.vel, self.size = pos, vel, size
        self.spin, self.orient = spin, orient
        self.orbit_axis, self.orbit_radius = orbit_axis, orbit_radius
        self.orbit_start, self.orbit_rate = orbit_start, orbit_rate
        self.until, self.extent = until, extent

    def centre(self, t):
        """Where the sprite's centre is t frames after its first drawn frame."""
        a = 2 * math.pi * (self.orbit_start + self.orbit_rate * STEP * (t + 1))
        c, s = math.cos(a), math.sin(a)
        r = self.orbit_radius
        off = {"z": (r * c, -r * s, 0), "y": (r * c, 0, r * s), "x": (r, 0, 0)}[self.orbit_axis]
        return tuple(p + v * (t + 1) + o for p, v, o in zip(self.pos, self.vel, off))

    def pass_frame(self, last):
        """First level frame in which some part of the sprite is at depth <= 0
        (the game then counts it as passed), or None."""
        reach = self.extent * self.size
        for t in range(0, last - self.frame + 1):
            if self.centre(t)[2] - reach < 0.5:
                return self.frame + 1 + t
        return None

    def transforms(self):
        ax = {"x": 0, "y": 1, "z": 2}[self.orbit_axis]
        orbit0 = [0, 0, 0]
        orbit0[ax] = self.orbit_start
        orbitd = [0, 0, 0]
        orbitd[ax] = self.orbit_rate * STEP
        initial = [("tra", self.pos), ("rot", orbit0), ("tra", (self.orbit_radius, 0, 0)),
                   ("rot", self.orient), ("scl", (self.size,) * 3)]
        deltas = [("tra", self.vel), ("rot", orbitd), None,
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
            passed = s.pass_frame(self.last_frame)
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

        events = [(self.spawns[i].frame, 0, i) for i in order] + [(f, 1, i) for f, i in hides]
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
            if kind == 0:
                initial, deltas = s.transforms()
                out += ["visibility 1", "reinitialize 1", "initial"]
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
         orient=(0, 0, 0)):
    return [L.add(frame, shape, centre, vel, size=size, spin=spin, orbit_axis=axis, orbit_radius=radius,
                  orbit_start=k / n, orbit_rate=rate, until=until, orient=orient) for k in range(n)]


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
}

# Scores to reach: set from the reachable maxima that check_levels reports,
# from under half of it in the first level to about three fifths in the last,
# always well above what single shots at every sprite would give.
SCORES = {
    "level_1_scouts": 40, "level_2_convoy": 70, "level_3_swarm": 150, "level_4_minefield": 75,
    "level_5_crossfire": 120, "level_6_carrier": 80, "level_7_gauntlet": 72, "level_8_finale": 220,
}


def main():
    data = sys.argv[1] if len(sys.argv) > 1 else "data"
    levels = [level_1(), level_2(), level_3(), level_4(), level_5(), level_6(), level_7(), level_8()]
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
