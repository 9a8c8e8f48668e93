#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the game's sound effects to data/sounds/ as WAV files (44100 Hz,
mono, 16-bit), synthesised from tones, noise and envelopes. The noise comes
from a seeded generator, so every run writes the same bytes.

Usage: python3 tools/gen_sounds.py [SOUNDS_DIR]   (default: data/sounds)

The game plays the lock tone at higher pitches for later locks and the
explosion at a few pitches at once, resampling them itself: each sound is
one file here, and any of them can be replaced by another WAV file of the
same name.
"""
import math
import os
import struct
import sys
import wave

RATE = 44100
TAU = 2 * math.pi


class Noise:
    """White noise in -1..1 from a 32-bit xorshift: the same on every Python."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFF or 1

    def next(self):
        x = self.state
        x ^= (x << 13) & 0xFFFFFFFF
        x ^= x >> 17
        x ^= (x << 5) & 0xFFFFFFFF
        self.state = x
        return x / 2147483648.0 - 1.0


def samples(seconds):
    return int(round(seconds * RATE))


def envelope(i, n, attack, decay):
    """Linear attack over `attack` seconds, then exponential decay with time
    constant `decay` seconds, and a short fade so the end is silent."""
    t = i / RATE
    a = min(1.0, t / attack) if attack > 0 else 1.0
    tail = min(1.0, (n - 1 - i) / (0.004 * RATE))
    return a * math.exp(-t / decay) * tail


def tone(freq_at, n, attack, decay, harmonics=((1, 1.0),)):
    """A tone whose frequency may glide: freq_at(t) in Hz, phase accumulated."""
    out, phase = [], 0.0
    for i in range(n):
        phase += TAU * freq_at(i / RATE) / RATE
        v = sum(w * math.sin(k * phase) for k, w in harmonics)
        out.append(v * envelope(i, n, attack, decay))
    return out


def lowpass(signal, cutoff):
    """One-pole low-pass filter."""
    k = 1 - math.exp(-TAU * cutoff / RATE)
    out, y = [], 0.0
    for v in signal:
        y += k * (v - y)
        out.append(y)
    return out


def noise_burst(seed, n, attack, decay, cutoff_from, cutoff_to):
    """Noise through a low-pass whose cutoff slides down: a burst that darkens."""
    rng = Noise(seed)
    out, y = [], 0.0
    for i in range(n):
        f = cutoff_from + (cutoff_to - cutoff_from) * i / n
        y += (1 - math.exp(-TAU * f / RATE)) * (rng.next() - y)
        out.append(y * envelope(i, n, attack, decay))
    return out


def mix(*parts):
    n = max(len(p) for _, p in parts)
    out = [0.0] * n
    for gain, p in parts:
        for i, v in enumerate(p):
            out[i] += gain * v
    return out


def normalised(signal, peak):
    top = max(abs(v) for v in signal) or 1.0
    return [v * peak / top for v in signal]


def phrase(notes, note_seconds, gap_seconds, decay):
    """Notes one after another (frequencies in Hz), each a soft plucked tone."""
    out = []
    for k, f in enumerate(notes):
        n = samples(note_seconds * (1.8 if k == len(notes) - 1 else 1.0))
        out += tone(lambda t, f=f: f, n, 0.005, decay, ((1, 1.0), (2, 0.25), (3, 0.1)))
        out += [0.0] * samples(gap_seconds)
    return out


def note(semitones_from_a4):
    return 440.0 * 2 ** (semitones_from_a4 / 12)


def make_sounds():
    s = {}
    # Lock: a short steady C5 with a third harmonic, bright but with one zero
    # crossing each half period; the game raises it for every further lock.
    s["lock"] = normalised(tone(lambda t: note(3), samples(0.09), 0.003, 0.035, ((1, 1.0), (3, 0.3))), 0.30)
    # Volley: a thump gliding down from 150 Hz under a darkening noise burst;
    # the game plays it lower and louder the more targets go at once.
    thump = tone(lambda t: 40 + 110 * math.exp(-t / 0.06), samples(0.32), 0.002, 0.09)
    hiss = noise_burst(11, samples(0.32), 0.002, 0.07, 6000, 800)
    s["volley"] = normalised(mix((1.0, thump), (0.8, hiss)), 0.28)
    # Explosion of one target: a longer rumble of low noise with crackle.
    rumble = noise_burst(23, samples(0.55), 0.004, 0.16, 1800, 250)
    rng = Noise(29)
    crackle = [(rng.next() if rng.next() > 0.93 else 0.0) * envelope(i, samples(0.3), 0.0, 0.08)
               for i in range(samples(0.3))]
    s["explosion"] = normalised(mix((1.0, rumble), (0.35, crackle)), 0.16)
    # Missed: a target got past: a low tone sliding down a fifth.
    s["missed"] = normalised(tone(lambda t: 196 * 2 ** (-7 / 12 * min(1.0, t / 0.22)), samples(0.25), 0.01, 0.12,
                                  ((1, 1.0), (2, 0.35))), 0.25)
    # Menu turn: a dry tick.
    s["menu_turn"] = normalised(mix((1.0, tone(lambda t: 1900, samples(0.025), 0.0005, 0.006)),
                                    (0.5, noise_burst(31, samples(0.025), 0.0005, 0.004, 9000, 4000))), 0.22)
    # Menu select: the letters bursting apart, a bright noise burst over a
    # tone falling from 1200 Hz.
    fall = tone(lambda t: 300 + 900 * math.exp(-t / 0.08), samples(0.4), 0.002, 0.12, ((1, 1.0), (2, 0.3)))
    spray = noise_burst(37, samples(0.4), 0.002, 0.09, 9000, 1500)
    s["menu_select"] = normalised(mix((0.7, fall), (1.0, spray)), 0.26)
    # Results: a rising major arpeggio when won, a falling minor line when lost.
    s["won"] = normalised(phrase([note(3), note(7), note(10), note(15)], 0.11, 0.01, 0.12), 0.28)
    s["failed"] = normalised(phrase([note(-2), note(-6), note(-9), note(-14)], 0.16, 0.02, 0.16), 0.28)
    return s


def write_wav(path, signal):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", max(-32767, min(32767, int(round(v * 32767))))) for v in signal))


def main():
    out_dir = sys.argv[1] if len(sys.argv) > 1 else os.path.join("data", "sounds")
    os.makedirs(out_dir, exist_ok=True)
    total = 0
    for name, signal in sorted(make_sounds().items()):
        path = os.path.join(out_dir, name + ".wav")
        write_wav(path, signal)
        total += os.path.getsize(path)
        print("%s: %.3f s" % (path, len(signal) / RATE))
    print("%d bytes in all" % total)


if __name__ == "__main__":
    main()
