#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The difficulty curve of every campaign, measured by the playability bots.

The good, middle and careless bots (tests/test_playability.cpp) play every
level in data/ through the real keys; check_levels gives each level's
reachable bound. From those figures this writes:

  docs/levels/CAMPAIGN.svg   each bot's score over the required score, level
                             by level in the campaign's order
  docs/levels.md             the bots' table and the charts, between the
                             "level-table" and "level-curves" marker comments

Levels and campaigns are whatever data/level_* and data/campaign_* hold.

  scripts/level_curves.py [--build DIR] [--scores FILE]

--scores takes a gtest JSON report of test_playability made earlier
(scripts/record_replays.sh passes the one of its own run) instead of playing
again. Exits 1 after writing everything when a bot broke the rules of the
playability test (the report names the levels).
"""
import argparse
import html
import json
import os
import re
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "scripts"))
from doc_block import replace_block  # noqa: E402

WRITER = "scripts/level_curves.py"
DATA = os.path.join(ROOT, "data")
BOTS = [  # name, colour, marker
    ("good", "#1b7f3b", "circle"),
    ("middle", "#c77700", "square"),
    ("careless", "#c0303a", "triangle"),
]


def build(build_dir):
    subprocess.run(["cmake", "--build", build_dir, "--target", "test_playability", "check_levels", "-j2"],
                   check=True, stdout=subprocess.DEVNULL)


def play(build_dir, report):
    """Runs the bots once over every level; True when they kept the rules."""
    env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy",
               LSAN_OPTIONS="suppressions=" + os.path.join(ROOT, "tests", "lsan.supp"))
    with tempfile.TemporaryDirectory(prefix="volley_curves.") as home:
        # The bots' own best scores go to a scratch data home, never the player's.
        env["VOLLEY_DATA_HOME"] = home
        result = subprocess.run([os.path.join(build_dir, "tests", "test_playability"), "--gtest_filter=Shipped/*",
                                 "--gtest_brief=1", "--gtest_output=json:" + report], cwd=ROOT, env=env)
    return result.returncode == 0


def read_scores(report):
    levels = {}
    failed = []
    with open(report, encoding="utf-8") as f:
        doc = json.load(f)
    for suite in doc["testsuites"]:
        for test in suite["testsuite"]:
            if "good" not in test:
                continue
            name = json.loads(test["value_param"])
            levels[name] = {key: int(test[key])
                            for key in ("frames", "lock_limit", "required", "good", "middle", "careless")}
            if test.get("failures"):
                failed.append(name)
    return levels, failed


def reachable(build_dir, names):
    checker = os.path.join(build_dir, "check_levels")
    out = subprocess.run([checker, "--data", "data"] + ["data/" + n for n in names], cwd=ROOT,
                         capture_output=True, text=True).stdout
    found = {}
    for line in out.splitlines():
        m = re.match(r"data/(\S+): reachable (\d+), required", line)
        if m:
            found[m.group(1)] = int(m.group(2))
    return found


def campaigns():
    """Each campaign file's levels, in order, as the game reads them."""
    found = {}
    for name in sorted(os.listdir(DATA)):
        if not name.startswith("campaign_"):
            continue
        with open(os.path.join(DATA, name), encoding="utf-8") as f:
            # As the game's line reader: empty lines and comments are passed over.
            found[name] = [line.rstrip("\r\n") for line in f if line[0] not in "\r\n#"]
    return found


def seconds(frames):
    return frames / 60


def duration(frames):
    s = round(seconds(frames))
    return f"{s // 60} min {s % 60} s" if s >= 60 else f"{s} s"


def marker(kind, x, y, colour):
    if kind == "circle":
        return f'<circle cx="{x:.1f}" cy="{y:.1f}" r="4.5" fill="{colour}"/>'
    if kind == "square":
        return f'<rect x="{x - 4:.1f}" y="{y - 4:.1f}" width="8" height="8" fill="{colour}"/>'
    return f'<path d="M{x:.1f},{y - 5.5:.1f} L{x + 5:.1f},{y + 3.5:.1f} L{x - 5:.1f},{y + 3.5:.1f} Z" fill="{colour}"/>'


def chart(campaign, names, levels):
    """An SVG of the bots' score over the required score, level by level."""
    n = len(names)
    left, right, top, bottom = 70, 150, 56, 120
    step = 84 if n <= 12 else 60  # a long campaign stays on a page
    width = left + right + max(step * n, 300)
    height = top + bottom + 260
    plot_w = width - left - right
    plot_h = height - top - bottom
    ratios = {bot: [levels[l][bot] / levels[l]["required"] if levels[l]["required"] > 0 else 0 for l in names]
              for bot, _, _ in BOTS}
    top_value = max([1.5] + [r for rs in ratios.values() for r in rs])
    grid = 0.25 if top_value <= 2 else 0.5
    ymax = grid * -(-top_value * 1.05 // grid)

    def xpos(i):
        return left + plot_w * (i + 0.5) / n

    def ypos(v):
        return top + plot_h * (1 - v / ymax)

    out = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
           f'viewBox="0 0 {width} {height}" font-family="DejaVu Sans, Arial, sans-serif" font-size="13">',
           f'<rect width="{width}" height="{height}" fill="#ffffff"/>',
           f'<text x="{left}" y="26" font-size="16" font-weight="bold">{html.escape(campaign)}: '
           f'score over required score, per bot</text>']
    v = 0.0
    while v <= ymax + 1e-9:
        y = ypos(v)
        out.append(f'<line x1="{left}" y1="{y:.1f}" x2="{left + plot_w}" y2="{y:.1f}" stroke="#e2e2e2"/>')
        out.append(f'<text x="{left - 8}" y="{y + 4:.1f}" text-anchor="end">{v:g}</text>')
        v += grid
    y1 = ypos(1.0)
    out.append(f'<line x1="{left}" y1="{y1:.1f}" x2="{left + plot_w}" y2="{y1:.1f}" stroke="#222" '
               f'stroke-width="1.5" stroke-dasharray="6 4"/>')
    out.append(f'<text x="{left + plot_w + 6}" y="{y1 + 4:.1f}" font-size="12">1.0: required</text>')
    out.append(f'<rect x="{left}" y="{top}" width="{plot_w}" height="{plot_h}" fill="none" stroke="#444"/>')
    for i, name in enumerate(names):
        x = xpos(i)
        out.append(f'<line x1="{x:.1f}" y1="{top + plot_h}" x2="{x:.1f}" y2="{top + plot_h + 5}" stroke="#444"/>')
        label = html.escape(name[len("level_"):] if name.startswith("level_") else name)
        out.append(f'<text transform="translate({x + 4:.1f},{top + plot_h + 14}) rotate(40)">{label}</text>')
    out.append(f'<text x="{left + plot_w / 2:.1f}" y="{height - 10}" text-anchor="middle">'
               f'level, in the order the campaign plays them</text>')
    out.append(f'<text transform="translate(20,{top + plot_h / 2:.1f}) rotate(-90)" text-anchor="middle">'
               f'bot\'s score / required score</text>')
    for bot, colour, kind in BOTS:
        points = " ".join(f"{xpos(i):.1f},{ypos(r):.1f}" for i, r in enumerate(ratios[bot]))
        out.append(f'<polyline points="{points}" fill="none" stroke="{colour}" stroke-width="2.5"/>')
        out.extend(marker(kind, xpos(i), ypos(r), colour) for i, r in enumerate(ratios[bot]))
    for k, (bot, colour, kind) in enumerate(BOTS):
        y = top + 14 + 22 * k
        x = left + plot_w + 14
        out.append(f'<line x1="{x}" y1="{y}" x2="{x + 26}" y2="{y}" stroke="{colour}" stroke-width="2.5"/>')
        out.append(marker(kind, x + 13, y, colour))
        out.append(f'<text x="{x + 34}" y="{y + 4}">{bot} bot</text>')
    out.append("</svg>")
    return "\n".join(out) + "\n"


def table_block(levels, reach, camps):
    names = sorted(levels)
    total = sum(levels[n]["frames"] for n in names)
    lines = [f"{len(names)} levels, {duration(total)} of play in all (each level played once to its end), "
             f"in {len(camps)} campaigns:", "",
             "| Campaign | Levels | Length | Curve |", "|---|---|---|---|"]
    for camp, members in camps.items():
        length = sum(levels[n]["frames"] for n in members if n in levels)
        short = camp[len("campaign_"):]
        lines.append(f"| {short} | {len(members)}: {members[0]} to {members[-1]} | {duration(length)} | "
                     f"[chart](levels/{camp}.svg) |" if members else f"| {short} | 0 | | |")
    lines += ["", "| Level (menu item) | Length | Lock limit | Required | Reachable | Good bot | Middle bot | "
              "Careless bot |", "|---|---|---|---|---|---|---|---|"]
    for n in names:
        lv = levels[n]
        item = re.sub(r"[^a-z0-9]", "", n[len("level_"):] if n.startswith("level_") else n)
        lines.append(f"| {n} ({item}) | {round(seconds(lv['frames']))} s | {lv['lock_limit']} | {lv['required']} | "
                     f"{reach.get(n, '?')} | {lv['good']} | {lv['middle']} | {lv['careless']} |")
    return "\n".join(lines)


def charts_block(camps):
    return "\n\n".join(f"![{camp}: the bots' scores over the required score](levels/{camp}.svg)" for camp in camps)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--build", default=os.path.join(ROOT, "build-test"))
    parser.add_argument("--scores", help="a gtest JSON report of test_playability to use instead of playing")
    args = parser.parse_args()
    build(args.build)
    kept = True
    with tempfile.TemporaryDirectory(prefix="volley_scores.") as scratch:
        report = args.scores
        if report is None:
            report = os.path.join(scratch, "bots.json")
            kept = play(args.build, report)
        levels, failed = read_scores(report)
    kept = kept and not failed
    camps = campaigns()
    missing = sorted({n for members in camps.values() for n in members} - set(levels))
    if missing:
        sys.exit("level_curves: campaigns name levels the bots did not play: " + ", ".join(missing))
    reach = reachable(args.build, sorted(levels))
    os.makedirs(os.path.join(ROOT, "docs", "levels"), exist_ok=True)
    for old in os.listdir(os.path.join(ROOT, "docs", "levels")):
        if old.startswith("campaign_") and old.endswith(".svg") and old[:-4] not in camps:
            os.remove(os.path.join(ROOT, "docs", "levels", old))
    for camp, members in camps.items():
        if members:
            with open(os.path.join(ROOT, "docs", "levels", camp + ".svg"), "w", encoding="utf-8") as f:
                f.write(chart(camp, members, levels))
    replace_block(os.path.join(ROOT, "docs", "levels.md"), "level-table", table_block(levels, reach, camps), WRITER)
    replace_block(os.path.join(ROOT, "docs", "levels.md"), "level-curves", charts_block(camps), WRITER)
    print(f"level_curves: {len(levels)} levels, {len(camps)} campaigns: docs/levels/*.svg, docs/levels.md")
    if not kept:
        print("level_curves: the bots broke the playability test's rules" +
              (" on " + ", ".join(failed) if failed else ""), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
