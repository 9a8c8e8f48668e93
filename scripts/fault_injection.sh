#!/bin/bash
# SPDX-License-Identifier: MIT
# Faults around the saving of the player's files, on the real game:
#   kill   - games killed with SIGKILL at random moments around their save
#   lock   - scores.lock held by another program while two games save
#   full   - the disk full at every point of a save (a small tmpfs; root only)
# Each game plays a level of one target at the screen's centre; a small
# preloaded library presses fire on it, so every finished game has a new
# best: a scores line and its best run. Then: no scores file is ever
# damaged, no best a game finished with is missing unless the game said so,
# and no temporary file is left once a later game has saved.
#
# usage: scripts/fault_injection.sh [--write] [BUILD_DIR]
#   BUILD_DIR holds the game built without sanitizers (default build/, made
#   by "make build"); --write puts the figures in docs/formats.md.
set -u
cd "$(dirname "$0")/.."
write=0
if [ "${1:-}" = --write ]; then
    write=1
    shift
fi
build=${1:-build}
game=$(realpath "$build/volley")
[ -x "$game" ] || {
    echo "no game at $build/volley (make build)" >&2
    exit 2
}
work=$(mktemp -d /tmp/volley-faults.XXXXXX)
holder=
cleanup() {
    [ -n "$holder" ] && kill "$holder" 2>/dev/null
    mountpoint -q "$work/full" 2>/dev/null && umount "$work/full"
    rm -rf "$work"
}
trap cleanup EXIT
RANDOM=3217  # the same moments every time

# Fire pressed at the fourth empty poll and let go at the fourteenth: the
# target under the crosshair is locked and fired, a volley of one.
cat >"$work/press.c" <<'EOF'
#include <dlfcn.h>
#include <SDL.h>
static int polls;
int SDL_PollEvent(SDL_Event *e) {
    static int (*real)(SDL_Event *);
    if (!real) real = (int (*)(SDL_Event *))dlsym(RTLD_NEXT, "SDL_PollEvent");
    if (real(e)) return 1;
    ++polls;
    if (polls != 4 && polls != 14) return 0;
    SDL_memset(e, 0, sizeof *e);
    e->type = polls == 4 ? SDL_KEYDOWN : SDL_KEYUP;
    e->key.type = e->type;
    e->key.state = polls == 4 ? SDL_PRESSED : SDL_RELEASED;
    e->key.keysym.sym = SDLK_a;
    return 1;
}
EOF
cc -shared -fPIC -O2 -D_GNU_SOURCE -o "$work/press.so" "$work/press.c" $(sdl-config --cflags) -ldl || exit 2

drone=$(realpath data/shapes/drone)
mkdir -p "$work/levels"
# A level named $1, won with a score of 1.
make_level() {
    [ -f "$work/levels/$1" ] && return
    cat >"$work/levels/$1" <<EOF
init
min fade depth 150
max fade depth 500
last frame 30
max targets 8
score 1
$drone 1
end init
changes
frame 1
sprite 0
visibility 1
reinitialize 1
initial
transform
tra 0 0 100
end transform
transform
scl 10 10 10
end transform
end initial
deltas
transform
tra 0 0 0
end transform
end deltas
end changes
EOF
}

# play HOME LEVEL [ERRFILE]: one game in the background; $! is the game.
play() {
    make_level "$2"
    VOLLEY_DATA_HOME=$1 SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy LD_PRELOAD=$work/press.so \
        "$game" -l "$work/levels/$2" >/dev/null 2>"${3:-/dev/null}" &
}

# A scores file as the game writes it: the version line, then known lines.
scores_whole() {
    [ ! -e "$1/scores" ] && return 0
    awk 'NR == 1 { if ($0 !~ /^volley scores 1\.[0-9]+$/) bad = 1; next }
         !/^(muted [01]|level [^ ]+ [0-9]+ [01])$/ { bad = 1 }
         END { exit bad }' "$1/scores"
}
has_best() { grep -q -x "level $2 1 1" "$1/scores" 2>/dev/null; }
has_run() { [ -f "$1/replays/$2.best.replay" ]; }
temporaries() { find "$1" -name '*.new-*' 2>/dev/null | wc -l; }
# The kept runs that do not play back to what they recorded.
runs_failing() {
    local bad=0 f
    for f in "$1"/replays/*.replay; do
        [ -e "$f" ] || continue
        SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "$game" -v "$f" >/dev/null 2>&1 || bad=$((bad + 1))
    done
    echo $bad
}

# ---- kill ------------------------------------------------------------------
kill_tries=220
home=$work/kill
mkdir -p "$home"
killed=0 finished=0 lost=0 damaged=0 between=0
for i in $(seq $kill_tries); do
    play "$home" "k$i"
    pid=$!
    # A game saves about half a second in: kill it between 0.30 and 0.70 s.
    sleep "0.$((30 + RANDOM % 41))"
    kill -9 $pid 2>/dev/null
    wait $pid 2>/dev/null
    status=$?
    if [ $status -eq 137 ]; then
        killed=$((killed + 1))
        # Killed between the score and its run: the window a kill can hit.
        has_best "$home" "k$i" && ! has_run "$home" "k$i" && between=$((between + 1))
        find "$home" -name '*.new-*' >>"$work/kill_temporaries"
    else
        finished=$((finished + 1))
        { has_best "$home" "k$i" && has_run "$home" "k$i"; } || lost=$((lost + 1))
    fi
    scores_whole "$home" || damaged=$((damaged + 1))
done
kill_left=$(sort -u "$work/kill_temporaries" 2>/dev/null | wc -l)
play "$home" k_after
wait $!
kill_after=$(temporaries "$home")
kill_runs_bad=$(runs_failing "$home")
kill_line="$kill_tries games killed at random moments 0.30 to 0.70 s in ($killed killed, $finished finished first): \
$lost bests of finished games lost, $damaged damaged scores files, $kill_runs_bad kept runs that do not play back; \
$between killed between saving the score and saving its run; $kill_left temporaries left by the kills, \
$kill_after left after the last game's save"
echo "kill: $kill_line"

# ---- lock ------------------------------------------------------------------
lock_games=40
home=$work/lock
mkdir -p "$home"
: >"$home/scores.lock"
# Another program takes the lock for 2 s at a time (a game's save waits up
# to 3 s), with a moment between.
(while :; do
    flock "$home/scores.lock" sleep 2
    sleep 0.2
done) &
holder=$!
loop() {
    local i
    for i in $(seq $lock_games); do
        play "$home" "$1$i" "$work/lock_$1$i.err"
        wait $!
        echo $? >"$work/lock_$1$i.status"
    done
}
loop a &
first=$!
loop b &
wait $first $!
kill $holder 2>/dev/null
wait $holder 2>/dev/null
holder=
lock_lost=0
for g in a b; do
    for i in $(seq $lock_games); do
        [ "$(cat "$work/lock_$g$i.status")" = 0 ] || continue
        has_best "$home" "$g$i" || lock_lost=$((lock_lost + 1))
    done
done
lock_told=$(cat "$work"/lock_*.err | grep -c 'scores.lock is held by another program')
scores_whole "$home" && lock_damaged=0 || lock_damaged=1
lock_line="two games saving $lock_games times each while another program holds scores.lock for 2 s at a time: \
$lock_lost bests lost, $lock_damaged damaged scores files"

# Held for good: no save can be made; every game says its bests are lost.
held_games=5
home=$work/held
mkdir -p "$home"
: >"$home/scores.lock"
flock "$home/scores.lock" sleep 600 &
holder=$!
held_told=0 held_silent=0
for i in $(seq $held_games); do
    play "$home" "h$i" "$work/held_$i.err"
    wait $!
    if has_best "$home" "h$i"; then
        :
    elif grep -q "best scores are lost" "$work/held_$i.err"; then
        held_told=$((held_told + 1))
    else
        held_silent=$((held_silent + 1))
    fi
done
kill $holder 2>/dev/null
wait $holder 2>/dev/null
holder=
held_line="$held_games games while another program holds scores.lock for good: $held_told told on standard error \
that their bests are lost, $held_silent lost without a word"
echo "lock: $lock_line; $held_line"

# ---- full ------------------------------------------------------------------
full_line="not run (needs root to mount a tmpfs)"
if [ "$(id -u)" = 0 ] && mkdir -p "$work/full" && mount -t tmpfs -o size=256k tmpfs "$work/full"; then
    runs=0 agree=0 told=0 silent=0 full_damaged=0 full_left=0
    for free_pages in 0 1 2 3 4 5; do
        for prior in 0 1 2 3 4 5; do
            home=$work/full/home
            rm -rf "$home"
            mkdir -p "$home"
            # A record of earlier games of several sizes, then the disk
            # filled to leave free_pages pages.
            for p in $(seq 0 $prior); do
                play "$home" "p$p"
                wait $!
            done
            avail=$(df -B4096 --output=avail "$work/full" | tail -1)
            fill=$((avail - free_pages))
            [ $fill -gt 0 ] && dd if=/dev/zero of="$work/full/filler" bs=4096 count=$fill status=none 2>/dev/null
            level=f${free_pages}_$prior
            play "$home" "$level" "$work/full_$level.err"
            wait $!
            runs=$((runs + 1))
            scores_whole "$home" || full_damaged=$((full_damaged + 1))
            full_left=$((full_left + $(temporaries "$home")))
            if has_best "$home" "$level" && has_run "$home" "$level"; then
                agree=$((agree + 1))
            elif ! grep -q "not saved\|not kept\|lost" "$work/full_$level.err"; then
                silent=$((silent + 1))
            elif ! has_best "$home" "$level" && ! has_run "$home" "$level"; then
                agree=$((agree + 1))
            else
                told=$((told + 1))
            fi
            rm -f "$work/full/filler"
        done
    done
    umount "$work/full"
    full_line="$runs games saving on a full disk (0 to 5 pages free, after 1 to 6 earlier games): \
$agree with the score and its run both kept or both told lost, $told with one of them kept and the other told lost, \
$silent lost without a word; $full_damaged damaged scores files, $full_left temporaries left"
fi
echo "full: $full_line"

if [ $write -eq 1 ]; then
    python3 - "$kill_line" "$lock_line; $held_line" "$full_line" <<'EOF'
import re, sys
kill, lock, full = sys.argv[1:4]
path = "docs/formats.md"
text = open(path).read()
block = ("<!-- fault-figures begin: written by scripts/fault_injection.sh -->\n"
         f"- Kills: {kill}.\n- A busy lock: {lock}.\n- A full disk: {full}.\n"
         "<!-- fault-figures end -->")
new, n = re.subn(r"<!-- fault-figures begin.*?<!-- fault-figures end -->", block, text, flags=re.S)
if n != 1:
    sys.exit("docs/formats.md has no fault-figures markers")
open(path, "w").write(new)
EOF
fi
