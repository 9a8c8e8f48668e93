#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the game's soundtrack to data/music/ from tools/music/soundtrack.txt.

Usage: python3 tools/gen_music.py [SOURCE [MUSIC_DIR]]
       (default: tools/music/soundtrack.txt and data/music)
       python3 tools/gen_music.py --mod DIR [SOURCE]
       (the same tracks as tracker modules, DIR/NAME.mod, for comparing
       formats: scripts/music_cost.sh)

The source is for a musician to edit: instruments, then tracks made of
patterns written one sixteenth note per token, then which track each
campaign plays. This tool checks it and writes one NAME.song per track (the
notes spelt out, one line each, for the game's synthesiser) and the table
campaigns (campaign file, track). Every run writes the same bytes.

The source's syntax:

    instrument NAME wave=square|pulse|saw|triangle|noise|kick
               [attack=MS decay=MS sustain=0..100 release=MS volume=0..100
                duty=1..99 sweep=0..100]
    track NAME
    tempo BPM                     beats (quarter notes) a minute, 80 to 200
    key ROOT major|minor          the lock tones are played in this key
    loop yes|no                   no: a sting, played once
    voice NAME INSTRUMENT layer=0|1|2 [note=NOTE]
    pattern NAME
    VOICE: TOKENS                 one token a sixteenth; '|' only shows bars
    song PATTERN PATTERN ...      the order the patterns play in
    campaign CAMPAIGN_FILE TRACK

A token is a note (c4, f#3, bb2: octave 4 holds middle C), x (the voice's
own note; X the same, accented), - (the note before goes on) or . (silence).
"*N" repeats the tokens before it to N times in all; "VOICE: = PATTERN"
takes that voice's line of an earlier pattern of the track. Layer 0 always plays;
layer 1 joins once the player locks a target, layer 2 at the lock limit;
both leave on the bar line after a volley or a miss.
"""
import os
import re
import sys

WAVES = ("square", "pulse", "saw", "triangle", "noise", "kick")
NAMES = {"c": 0, "d": 2, "e": 4, "f": 5, "g": 7, "a": 9, "b": 11}
STEPS_PER_BAR = 16
DEFAULTS = {"attack": 2, "decay": 120, "sustain": 60, "release": 60, "volume": 60, "duty": 50, "sweep": 0}


class SourceError(Exception):
    pass


def midi(token):
    """MIDI number of a note name such as c4 (60), f#3, bb2."""
    m = re.fullmatch(r"([a-g])(#|b)?(-?\d)", token)
    if not m:
        raise SourceError("not a note: %r" % token)
    n = NAMES[m.group(1)] + {"#": 1, "b": -1, None: 0}[m.group(2)]
    value = 12 * (int(m.group(3)) + 1) + n
    if not 0 <= value <= 127:
        raise SourceError("note out of range: %r" % token)
    return value


def key_root(token):
    m = re.fullmatch(r"([a-g])(#|b)?", token)
    if not m:
        raise SourceError("not a key: %r" % token)
    return (NAMES[m.group(1)] + {"#": 1, "b": -1, None: 0}[m.group(2)]) % 12


def tokens(words, track, voice):
    """A voice's line: '= PATTERN' takes the voice's line of an earlier
    pattern; '*N' repeats what stands before it to N times in all."""
    if words[:1] == ["="]:
        other = track["patterns"].get(words[1] if len(words) > 1 else "")
        if other is None or voice not in other["lines"]:
            raise SourceError("no earlier line of %s to take" % voice)
        return list(other["lines"][voice])
    out = []
    for w in words:
        if w == "|":
            continue
        if re.fullmatch(r"\*\d+", w):
            out = out * int(w[1:])
        elif w in (".", "-", "x", "X") or re.fullmatch(r"[a-g](#|b)?-?\d", w):
            out.append(w)
        else:
            raise SourceError("not a token: %r" % w)
    return out


def fields(words):
    out = {}
    for w in words:
        if "=" not in w:
            raise SourceError("expected NAME=VALUE, not %r" % w)
        k, v = w.split("=", 1)
        out[k] = v
    return out


def number(options, key, low, high):
    try:
        value = int(options.pop(key, DEFAULTS.get(key)))
    except (TypeError, ValueError):
        raise SourceError("%s must be a whole number" % key)
    if not low <= value <= high:
        raise SourceError("%s must be from %d to %d" % (key, low, high))
    return value


def parse(text):
    instruments, tracks, campaigns = {}, {}, []
    track = pattern = None
    for number_, raw in enumerate(text.splitlines(), 1):
        # A comment starts with a '#' that begins a word (f#4 is a note).
        line = re.sub(r"(^|\s)#.*", "", raw).strip()
        if not line:
            continue
        try:
            words = line.split()
            head = words[0]
            if head.endswith(":"):
                if pattern is None:
                    raise SourceError("a voice's line outside a pattern")
                voice = head[:-1]
                if voice not in track["voices"]:
                    raise SourceError("no voice %r in track %s" % (voice, track["name"]))
                if voice in pattern["lines"]:
                    raise SourceError("voice %r twice in pattern %s" % (voice, pattern["name"]))
                pattern["lines"][voice] = tokens(words[1:], track, voice)
            elif head == "instrument":
                options = fields(words[2:])
                wave = options.pop("wave", None)
                if wave not in WAVES:
                    raise SourceError("wave must be one of " + ", ".join(WAVES))
                inst = {"wave": wave}
                for key, low, high in (("attack", 0, 2000), ("decay", 1, 5000), ("sustain", 0, 100),
                                       ("release", 1, 5000), ("volume", 0, 100), ("duty", 1, 99),
                                       ("sweep", 0, 100)):
                    inst[key] = number(options, key, low, high)
                if options:
                    raise SourceError("unknown settings: " + ", ".join(sorted(options)))
                instruments[words[1]] = inst
            elif head == "track":
                track = {"name": words[1], "tempo": None, "key": None, "loop": True, "voices": {},
                         "patterns": {}, "song": []}
                if not re.fullmatch(r"[a-z0-9_]+", track["name"]) or track["name"] in tracks:
                    raise SourceError("a track needs a new name of a-z, 0-9 and _")
                tracks[track["name"]] = track
                pattern = None
            elif track is None:
                if head == "campaign":
                    campaigns.append((words[1], words[2]))
                else:
                    raise SourceError("%r before the first track" % head)
            elif head == "tempo":
                track["tempo"] = int(words[1])
                if not 80 <= track["tempo"] <= 200:
                    raise SourceError("tempo must be from 80 to 200")
            elif head == "key":
                if len(words) != 3 or words[2] not in ("major", "minor"):
                    raise SourceError("key ROOT major|minor")
                track["key"] = (key_root(words[1]), words[2])
            elif head == "loop":
                track["loop"] = words[1] == "yes"
            elif head == "voice":
                options = fields(words[3:])
                if words[2] not in instruments:
                    raise SourceError("no instrument %r" % words[2])
                layer = number(options, "layer", 0, 2)
                own = midi(options.pop("note", "c4"))
                if options:
                    raise SourceError("unknown settings: " + ", ".join(sorted(options)))
                if len(track["voices"]) >= 8:
                    raise SourceError("at most 8 voices a track")
                track["voices"][words[1]] = {"index": len(track["voices"]), "instrument": words[2],
                                             "layer": layer, "note": own}
            elif head == "pattern":
                pattern = {"name": words[1], "lines": {}}
                track["patterns"][words[1]] = pattern
            elif head == "song":
                for p in words[1:]:
                    if p not in track["patterns"]:
                        raise SourceError("no pattern %r" % p)
                track["song"] += words[1:]
            elif head == "campaign":
                campaigns.append((words[1], words[2]))
            else:
                raise SourceError("unknown line")
        except (SourceError, IndexError, ValueError) as e:
            raise SourceError("line %d: %s: %s" % (number_, raw.strip(), e))
    for name, t in tracks.items():
        if t["tempo"] is None or t["key"] is None or not t["song"]:
            raise SourceError("track %s needs a tempo, a key and a song" % name)
        for p in t["patterns"].values():
            lengths = {len(v) for v in p["lines"].values()}
            if len(lengths) != 1 or lengths.pop() % STEPS_PER_BAR:
                raise SourceError("pattern %s of %s: every line a whole number of bars, all as long" %
                                  (p["name"], name))
    for campaign, track_name in campaigns:
        if track_name not in tracks:
            raise SourceError("campaign %s: no track %s" % (campaign, track_name))
    return instruments, tracks, campaigns


def notes_of(track):
    """(step, voice, midi, length in steps, velocity) of the whole song."""
    out, at = [], 0
    for name in track["song"]:
        p = track["patterns"][name]
        length = len(next(iter(p["lines"].values())))
        for voice, tokens in p["lines"].items():
            v = track["voices"][voice]
            i = 0
            while i < len(tokens):
                t = tokens[i]
                if t in (".", "-"):
                    i += 1
                    continue
                pitch = v["note"] if t.lower() == "x" else midi(t)
                velocity = 127 if t == "X" else 100
                n = 1
                while i + n < len(tokens) and tokens[i + n] == "-":
                    n += 1
                out.append((at + i, v["index"], pitch, n, velocity))
                i += n
        at += length
    out.sort()
    return out, at


def song_text(track, instruments):
    notes, steps = notes_of(track)
    root, scale = track["key"]
    lines = ["# Written by tools/gen_music.py from tools/music/soundtrack.txt: edit that, not this.",
             "tempo %d" % track["tempo"], "key %d %s" % (root, scale), "loop %d" % (1 if track["loop"] else 0),
             "steps %d" % steps]
    for name, v in sorted(track["voices"].items(), key=lambda kv: kv[1]["index"]):
        i = instruments[v["instrument"]]
        lines.append("voice %d %d %s %d %d %d %d %d %d %d" %
                     (v["index"], v["layer"], i["wave"], i["duty"], i["attack"], i["decay"], i["sustain"],
                      i["release"], i["volume"], i["sweep"]))
    lines += ["note %d %d %d %d %d" % n for n in notes]
    return "\n".join(lines) + "\n"


PAL_CLOCK = 7093789.2


def sample_bytes(wave, duty, length, seed=1):
    """One looped period of the wave (or a stretch of noise), 8-bit signed."""
    out, state = [], seed
    for i in range(length):
        x = i / length
        if wave in ("square", "pulse"):
            v = 100 if x < duty / 100 else -100
        elif wave == "saw":
            v = int(200 * x) - 100
        elif wave in ("triangle", "kick"):
            v = int(400 * x) - 100 if x < 0.5 else 300 - int(400 * x)
        else:
            state = (state * 1103515245 + 12345) & 0x7FFFFFFF
            v = (state >> 16) % 200 - 100
        out.append(v & 0xFF)
    return bytes(out)


def mod_text(track, instruments):
    """The track as a 6- or 8-channel ProTracker module (for comparing
    formats by their size and the cost of playing them; the game does not
    read it). One row a sixteenth at speed 6, samples of one period each."""
    import struct
    notes, steps = notes_of(track)
    voices = sorted(track["voices"].values(), key=lambda v: v["index"])
    channels = 8 if len(voices) > 6 else 6
    samples, lengths = [], []
    for v in voices:
        i = instruments[v["instrument"]]
        pitches = [n[2] for n in notes if n[1] == v["index"]] or [60]
        top = 440.0 * 2 ** ((max(pitches) - 69) / 12)
        # The longest period sample whose highest note still has a period of 113 or more.
        length = 4096 if i["wave"] == "noise" else 2
        while i["wave"] != "noise" and PAL_CLOCK / (2 * top * length * 2) >= 113 and length < 1024:
            length *= 2
        samples.append(sample_bytes(i["wave"], i["duty"], length, v["index"] + 1))
        lengths.append(length)
    head = b"volley".ljust(20, b"\0")
    for k in range(31):
        if k < len(samples):
            words = len(samples[k]) // 2
            vol = max(1, min(64, instruments[voices[k]["instrument"]]["volume"] * 64 // 100))
            head += b"voice".ljust(22, b"\0") + struct.pack(">HBBHH", words, 0, vol, 0, words)
        else:
            head += b"\0" * 22 + struct.pack(">HBBHH", 0, 0, 0, 0, 1)
    patterns = (steps + 63) // 64
    head += bytes([patterns, 127]) + bytes(range(patterns)).ljust(128, b"\0") + (b"%dCHN" % channels)
    cells = [[b"\0\0\0\0"] * channels for _ in range(patterns * 64)]
    cells[0][channels - 1] = bytes([0, 0, 0x0F, track["tempo"]])
    for step, voice, pitch, length, velocity in notes:
        hz = 440.0 * 2 ** ((pitch - 69) / 12)
        period = max(28, min(4095, int(round(PAL_CLOCK / (2 * hz * lengths[voice])))))
        smp = voice + 1
        vol = 64 * velocity // 127
        cells[step][voice] = bytes([(smp & 0xF0) | (period >> 8), period & 0xFF, ((smp & 0x0F) << 4) | 0x0C, vol])
        end = step + length
        if end < len(cells) and cells[end][voice] == b"\0\0\0\0":
            cells[end][voice] = bytes([0, 0, 0x0C, 0])
    body = b"".join(b"".join(row) for row in cells)
    return head + body + b"".join(samples)


def main():
    args = sys.argv[1:]
    mod_dir = None
    if args[:1] == ["--mod"]:
        mod_dir, args = args[1], args[2:]
    source = args[0] if args else os.path.join("tools", "music", "soundtrack.txt")
    out_dir = args[1] if len(args) > 1 else os.path.join("data", "music")
    try:
        with open(source, encoding="utf-8") as f:
            instruments, tracks, campaigns = parse(f.read())
    except (OSError, SourceError) as e:
        sys.exit("gen_music: %s: %s" % (source, e))
    if mod_dir is not None:
        os.makedirs(mod_dir, exist_ok=True)
        for name, track in sorted(tracks.items()):
            with open(os.path.join(mod_dir, name + ".mod"), "wb") as f:
                f.write(mod_text(track, instruments))
        return
    os.makedirs(out_dir, exist_ok=True)
    total = 0
    for name, track in sorted(tracks.items()):
        path = os.path.join(out_dir, name + ".song")
        with open(path, "w", encoding="utf-8", newline="\n") as f:
            f.write(song_text(track, instruments))
        total += os.path.getsize(path)
        _, steps = notes_of(track)
        print("%s: %d bars, %.1f s" % (path, steps // STEPS_PER_BAR, steps * 15.0 / track["tempo"]))
    path = os.path.join(out_dir, "campaigns")
    with open(path, "w", encoding="utf-8", newline="\n") as f:
        f.write("# Written by tools/gen_music.py: the track each campaign plays.\n")
        f.writelines("%s %s\n" % c for c in campaigns)
    total += os.path.getsize(path)
    print("%d bytes in all" % total)


if __name__ == "__main__":
    main()
