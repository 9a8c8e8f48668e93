# SPDX-License-Identifier: MIT
# Shared helpers of the end-to-end scripts: a private X server, the game in a
# real window, keys, printed lines, screenshots and pixel counts.
#
# Each tests/e2e/test_*.sh starts with
#     source "$(dirname "$0")/lib.sh" "$@"
# and is run as  bash test_x.sh PATH-TO-VOLLEY ARTIFACTS-DIR  (ctest does
# this from the repository root). Screenshots and the game's output of every
# run are kept in ARTIFACTS-DIR/<script name>/.
#
# Every wait is bounded: it polls for what it expects and fails the test when
# that does not come in time. E2E_SLOW=N stretches all time limits N times
# for a very slow machine.

set -u -o pipefail

E2E_DIR=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
REPO=$(cd "$E2E_DIR/../.." && pwd)
FIXTURES=$E2E_DIR/fixtures

if [ $# -lt 2 ]; then
    echo "usage: bash $0 PATH-TO-VOLLEY ARTIFACTS-DIR"
    exit 2
fi
VOLLEY=$(realpath "$1")
TEST_NAME=$(basename "$0" .sh)
ART=$(realpath -m "$2")/$TEST_NAME
rm -rf "$ART"
mkdir -p "$ART"
[ -x "$VOLLEY" ] || { echo "FAIL: no executable at $1"; exit 1; }

SLOW=${E2E_SLOW:-1}
# In a real window SDL's X libraries are loaded and unloaded at run time,
# and their allocations cannot be told from the game's: leaks are checked in
# the dummy-driver runs instead.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
# Best scores and settings of these runs are kept here, never in the real
# home.
export VOLLEY_DATA_HOME=$ART/data_home
# No sound card is needed: sound goes to SDL's dummy driver unless a test
# picks another (disk records the mixed stream).
export SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
# Variables for the game's environment (NAME=VALUE) and a wrapper command
# (valgrind); both empty for a plain run.
GAME_ENV=()
GAME_WRAP=()
# Working directory of the game; level files name their sprite files
# relative to it.
GAME_CWD=$REPO

FPS_RE='^[0-9]+ frames in [0-9]+ secs = [0-9]+\.[0-9]+fps$'
USAGE_LINE='usage: volley [-c | -s FIGURE | -l LEVEL | -t PREFIX TEXT | -m PREFIX | -i PREFIX LIST]'

CHECKS=0
GAME_RUNS=0
GAME_PID=
XVFB_PID=
XEV_PID=
WID=
T_START=${EPOCHREALTIME//[.,]/}

now_ms() { local t=${EPOCHREALTIME//[.,]/}; echo $((t / 1000)); }

pass() {
    CHECKS=$((CHECKS + 1))
    echo "ok: $*"
}

fail() {
    echo "FAIL: $*"
    if [ -n "${GAME_OUT:-}" ] && [ -f "$GAME_OUT" ]; then
        echo "--- output of the last run ($GAME_OUT), last 40 lines:"
        tail -n 40 "$GAME_OUT"
        echo "--- its standard error:"
        tail -n 20 "$GAME_ERR"
    fi
    exit 1
}

# check MESSAGE COMMAND...: the command must succeed.
check() {
    local msg=$1
    shift
    if "$@"; then pass "$msg"; else fail "$msg"; fi
}

# wait_until SECONDS COMMAND...: polls the command until it succeeds (0) or
# the time is up (1). A command that returns 2 gives up at once: what it
# waits for can no longer come (the game has ended). The seconds are the
# game's: time that the game and the X server spent waiting for a processor
# meanwhile (waited_ms, below) is added to them on a loaded machine.
wait_until() {
    local limit=$1
    shift
    local t0 end rc
    t0=$(now_ms)
    end=$((t0 + limit * SLOW * 1000))
    while :; do
        "$@"
        rc=$?
        [ $rc -eq 0 ] && return 0
        [ $rc -eq 2 ] && return 1
        [ "$(now_ms)" -ge "$end" ] && [ "$(now_ms)" -ge $((end + $(waited_ms "$t0"))) ] && return 1
        sleep 0.05
    done
}

finish() {
    local ms=$(($(now_ms) - T_START / 1000))
    echo "e2e $TEST_NAME: $CHECKS checks passed in $((ms / 1000)).$(printf '%03d' $((ms % 1000))) s"
    exit 0
}

cleanup() {
    stop_game
    # Any other game of this script (one started before the last) goes too.
    local pid
    for pid in $(games_left); do kill -KILL "$pid" 2>/dev/null; done
    [ -n "$XEV_PID" ] && kill "$XEV_PID" 2>/dev/null
    stop_wm
    if [ -n "$XVFB_PID" ]; then
        kill "$XVFB_PID" 2>/dev/null
        wait "$XVFB_PID" 2>/dev/null
    fi
}
trap cleanup EXIT
trap 'exit 1' INT TERM

# ---------------------------------------------------------------------------
# X server

# Ours and answering: the display's lock file names our server (another
# one started at the same moment may have won the display).
x_ready() {
    kill -0 "$XVFB_PID" 2>/dev/null || return 2
    [ "$(tr -d ' \n' <"/tmp/.X${DISPLAY#:}-lock" 2>/dev/null)" = "$XVFB_PID" ] || return 1
    xdpyinfo >/dev/null 2>&1
}

# Taken while the server named in its lock file lives. A lock left by a
# server that was killed outright is stale: Xvfb clears it and its socket.
display_taken() {
    local pid
    pid=$(tr -d ' \n' <"/tmp/.X$1-lock" 2>/dev/null) || return 1
    [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null
}

# A private Xvfb on the first free display of :80 to :89, 24 bits deep (a
# 16-bit screen gives wrong colours in screenshots), X_SCREEN in size
# (640x480 unless set). No window manager runs, so keys reach the game only
# after an explicit focus. -noreset: by default the server starts itself
# again when its last client leaves, and on a loaded machine connections made
# meanwhile are refused (xdpyinfo's check went, and the next client, xev or
# the game, found no display: 34 of 200 connections with one core busy).
start_x() {
    local n
    for n in 80 81 82 83 84 85 86 87 88 89; do
        display_taken "$n" && continue
        Xvfb ":$n" -screen 0 "${X_SCREEN:-640x480}x24" -nolisten tcp -noreset >"$ART/xvfb-$n.log" 2>&1 &
        XVFB_PID=$!
        export DISPLAY=":$n"
        if wait_until 15 x_ready; then
            echo "X server on $DISPLAY"
            # Windows made, mapped and destroyed, for the record.
            xev -root -event substructure >"$ART/xevents.log" 2>&1 &
            XEV_PID=$!
            return 0
        fi
        # Taken meanwhile by someone else, or it failed: try the next one.
        kill "$XVFB_PID" 2>/dev/null
        wait "$XVFB_PID" 2>/dev/null
        XVFB_PID=
    done
    fail "no X server could be started on :80 to :89"
}

# Ends the X server of start_x (the game must be gone), for another one.
stop_x() {
    [ -n "$XEV_PID" ] && kill "$XEV_PID" 2>/dev/null
    stop_wm
    [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null
    XEV_PID=
    XVFB_PID=
}

# ---------------------------------------------------------------------------
# The game

# start_game ARGS...: starts volley in the background (working directory
# GAME_CWD, environment plus GAME_ENV, wrapped by GAME_WRAP), standard output
# to GAME_OUT.
start_game() {
    GAME_RUNS=$((GAME_RUNS + 1))
    GAME_OUT=$ART/run$GAME_RUNS.out
    GAME_ERR=$ART/run$GAME_RUNS.err
    echo "run $GAME_RUNS: volley $*" | tee "$ART/run$GAME_RUNS.cmd"
    (cd "$GAME_CWD" && exec env "${GAME_ENV[@]}" "$GAME_MARK" "${GAME_WRAP[@]}" "$VOLLEY" "$@") >"$GAME_OUT" 2>"$GAME_ERR" </dev/null &
    GAME_PID=$!
    GAME_T0=$(now_ms)
    WID=
    GAME_WAITS=$ART/run$GAME_RUNS.waits
    sample_waits "$GAME_PID" "$GAME_WAITS" &
}

# ---------------------------------------------------------------------------
# Time the machine took away

# A loaded machine delays the game's frames and its ending. What a test means
# by a frame rate or a time limit is the game's own pace, so it also reads
# how long the game's main thread and the X server's waited for a processor
# while runnable (the scheduler's run delay, /proc/PID/task/PID/schedstat):
# time the game would have had on an idle machine.

# run_delay_ns PID: the main thread's run delay so far; nothing, and status 1,
# when it cannot be read (the process is gone or going).
run_delay_ns() {
    local cpu delay rest
    read -r cpu delay rest 2>/dev/null <"/proc/$1/task/$1/schedstat" && [ -n "$delay" ] && echo "$delay"
}

# sample_waits PID FILE: every 0.1 s while PID runs, a line "MS FPS_LINES
# GAME_NS X_NS": the time, the game's frame-rate lines so far, and the run
# delays of the game and of the X server, each kept apart. A run delay only
# grows, so a reading that fails or goes back (a process exiting) keeps the
# last good one; no line is written before the game's first good reading.
sample_waits() {
    local pid=$1 out=$2 nap game=-1 x=0 v
    exec {nap}<> <(:)
    while kill -0 "$pid" 2>/dev/null; do
        v=$(run_delay_ns "$pid") && [ "$v" -ge "$game" ] && game=$v
        if [ -n "$XVFB_PID" ]; then
            v=$(run_delay_ns "$XVFB_PID") && [ "$v" -ge "$x" ] && x=$v
        fi
        [ "$game" -ge 0 ] && echo "$(now_ms) $(grep -Ec -- "$FPS_RE" "$GAME_OUT" 2>/dev/null) $game $x" >>"$out"
        read -rt 0.1 -u "$nap"
    done
    exec {nap}>&-
}

# waited_ms FROM_MS [TO_MS]: how long the game and the X server waited for a
# processor between two moments of the current run (as far as its samples
# tell; 0 without samples): the growth of each one's run delay, added.
waited_ms() {
    awk -v from="$1" -v to="${2:-9999999999999999}" '
        $1 <= from || g0 == "" { g0 = $3; x0 = $4 }
        $1 <= to { g1 = $3; x1 = $4 }
        END {
            d = (g1 > g0 ? g1 - g0 : 0) + (x1 > x0 ? x1 - x0 : 0)
            print int(d / 1000000)
        }' "${GAME_WAITS:-/dev/null}" 2>/dev/null || echo 0
}

# Every game of this script carries this variable, so the process list tells
# ours from the games of other scripts running beside it.
GAME_MARK=VOLLEY_E2E_RUN=$ART

# PIDs of this script's games that are still running.
games_left() {
    local env pid
    for env in /proc/[0-9]*/environ; do
        pid=${env#/proc/}
        pid=${pid%/environ}
        tr '\0' '\n' 2>/dev/null <"$env" | grep -qxF -- "$GAME_MARK" && echo "$pid"
    done
}

game_alive() { [ -n "$GAME_PID" ] && kill -0 "$GAME_PID" 2>/dev/null; }

# A game left over by a failed test is killed outright, whatever state it
# is stuck in; it goes before its X server (see cleanup).
stop_game() {
    if game_alive; then
        kill -KILL "$GAME_PID" 2>/dev/null
        wait "$GAME_PID" 2>/dev/null
    fi
    GAME_PID=
}

game_gone() { ! game_alive; }

# wait_exit SECONDS: waits for the game to end; its status goes to GAME_STATUS
# and its running time in milliseconds to GAME_MS.
wait_exit() {
    wait_until "${1:-20}" game_gone || fail "volley still running after ${1:-20} s"
    wait "$GAME_PID"
    GAME_STATUS=$?
    GAME_MS=$(($(now_ms) - GAME_T0))
    GAME_PID=
}

# expect_exit STATUS [SECONDS]
expect_exit() {
    wait_exit "${2:-20}"
    check "volley ended with status $1 (got $GAME_STATUS, after ${GAME_MS} ms)" [ "$GAME_STATUS" -eq "$1" ]
}

# The game's window is a child of the root window (no window manager) named
# "volley". (xwininfo lists the children in one query; xdotool's search was
# seen to miss a window for minutes on a loaded machine.)
find_window() {
    WID=$(xwininfo -root -children 2>/dev/null | awk '$2 == "\"volley\":" { print $1; exit }')
    [ -n "$WID" ] && return 0
    game_alive || return 2
    return 1
}

# A window that can take the focus. SDL may replace its first window by
# another while it sets the video mode, so a window found too early can
# vanish before the focus reaches it: then look again.
focus_window() {
    local rc
    find_window
    rc=$?
    [ $rc -eq 0 ] || return $rc
    # --sync waits for the focus to arrive, forever on a vanished window.
    timeout $((3 * SLOW)) xdotool windowfocus --sync "$WID" 2>>"$ART/xdotool.log" && return 0
    echo "focus on window $WID failed or timed out" >>"$ART/xdotool.log"
    return 1
}

# wait_window [SECONDS]: waits for the game's window and gives it the focus.
wait_window() {
    wait_until "${1:-20}" focus_window && return 0
    local w
    xwininfo -root -tree
    fail "no volley window to focus within ${1:-20} s"
}

# ---------------------------------------------------------------------------
# Window manager

# start_wm: openbox on the display, ready to manage windows. A window mapped
# while openbox is still starting up can be left unviewable on a loaded
# machine (every focus then fails with BadMatch): games start only once it
# has announced itself on the root window.
wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
start_wm() {
    openbox >"$ART/openbox.log" 2>&1 &
    WM_PID=$!
    wait_until 20 wm_ready || fail "openbox did not start"
}
stop_wm() {
    [ -n "${WM_PID:-}" ] || return 0
    kill "$WM_PID" 2>/dev/null
    wait "$WM_PID" 2>/dev/null
    WM_PID=
}

# Framed by the window manager, the game's window is no longer a child of
# the root window: found by its name, and only once it can be seen.
managed_window() { WID=$(xdotool search --onlyvisible --name '^volley$' 2>/dev/null | tail -1); [ -n "$WID" ]; }
window_size() { xwininfo -id "$WID" 2>/dev/null | awk '/Width:/ { w = $2 } /Height:/ { h = $2 } END { print w "x" h }'; }
size_is() { managed_window && [ "$(window_size)" = "$1" ]; }
# Asked through the window manager, which focuses the window once it manages
# it; the focus itself is then checked. For wait_until.
focus_managed() {
    managed_window && timeout $((3 * SLOW)) xdotool windowactivate --sync "$WID" 2>>"$ART/xdotool.log" &&
        [ "$(xdotool getwindowfocus 2>/dev/null)" = "$WID" ]
}

# Keys, by X key names (Up, Down, Left, Right, Escape, a, q, z, space).
key() { xdotool key --delay 30 "$@"; }
hold() { xdotool keydown "$@"; }
release() { xdotool keyup "$@"; }

# ---------------------------------------------------------------------------
# Printed lines

line_count() { grep -Fxc -- "$1" "$GAME_OUT"; }

line_seen() {
    [ "$(line_count "$1")" -ge "$2" ] && return 0
    game_alive && return 1
    # Gone: one last look, the line may have come just before the end.
    [ "$(line_count "$1")" -ge "$2" ] && return 0
    return 2
}

# wait_line TEXT [N [SECONDS]]: waits until the whole line TEXT has been
# printed N times.
wait_line() {
    local text=$1 n=${2:-1} t=${3:-30}
    wait_until "$t" line_seen "$text" "$n" || fail "line \"$text\" (number $n) not printed within $t s"
    pass "printed \"$text\""
}

fps_count() { grep -Ec -- "$FPS_RE" "$GAME_OUT"; }
fps_seen() {
    [ "$(fps_count)" -ge "$1" ] && return 0
    game_alive || return 2
    return 1
}
# wait_fps N [SECONDS]: waits for the N-th frame-rate line.
wait_fps() {
    wait_until "${2:-30}" fps_seen "$1" || fail "frame-rate line number $1 not printed within ${2:-30} s"
}

# The lines that tell what happened: everything but the frame-rate reports.
story() { grep -Ev -- "$FPS_RE" "$GAME_OUT"; }

# expect_story LINE...: the run printed exactly these lines, in this order,
# besides its frame-rate reports.
expect_story() {
    local want=$ART/run$GAME_RUNS.expected
    printf '%s\n' "$@" >"$want"
    [ $# -eq 0 ] && : >"$want"
    if diff -u "$want" <(story) >"$ART/run$GAME_RUNS.diff"; then
        pass "printed lines of run $GAME_RUNS as expected ($# lines)"
    else
        cat "$ART/run$GAME_RUNS.diff"
        fail "printed lines of run $GAME_RUNS differ from the expected ones"
    fi
}

# The pace judged from the frame-rate lines: their median between LOW and
# HIGH, and no single line far off (a loop that is not paced, or stalls,
# shows at once).
#
# Load only ever slows the game, so the upper bounds hold on any machine.
# When the lines fall short of LOW, the frames are counted again over the
# game's own clock with the time the machine took away left out: from the
# first frame-rate line the samples saw to the last, the frames the lines
# count, the seconds the game's clock gave between them (each line's frames
# over its rate), less the run delay of the game and the X server between
# them. A game that is slow or stalls on its own still falls short.
check_fps_range() {
    local low=$1 high=$2 n
    n=$(fps_count)
    [ "$n" -ge 1 ] || fail "no frame-rate line printed"
    local rates median bad
    rates=$(grep -E -- "$FPS_RE" "$GAME_OUT" | awk '{ r = $NF; sub(/fps$/, "", r); print r + 0 }' | sort -n)
    median=$(echo "$rates" | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }')
    awk -v m="$median" -v hi="$high" 'BEGIN { exit !(m <= hi) }' ||
        fail "median frame rate $median above $high: $(echo $rates)"
    bad=$(echo "$rates" | awk -v hi="$high" '$1 > hi * 1.2')
    [ -z "$bad" ] || fail "frame-rate line far above $high: $(echo $bad)"
    bad=$(echo "$rates" | awk -v lo="$low" '$1 < lo * 0.6')
    if awk -v m="$median" -v lo="$low" 'BEGIN { exit !(m >= lo) }' && [ -z "$bad" ]; then
        pass "$n frame-rate lines, median $median fps: $(echo $rates)"
        return
    fi
    local paced
    paced=$(paced_rate) || fail "median frame rate $median below $low and no samples of the machine's load: $(echo $rates)"
    set -- $paced
    awk -v r="$1" -v lo="$low" 'BEGIN { exit !(r >= lo) }' ||
        fail "frame rate $1 below $low even with the $3 ms the machine took away left out ($2 frames; lines: $(echo $rates))"
    pass "$n frame-rate lines, median $median fps on a loaded machine: $1 fps for the time it ran ($2 frames, $3 ms waiting for a processor left out)"
}

# paced_rate: "RATE FRAMES WAITED_MS" between the first and the last
# frame-rate lines that the samples of the current run saw.
paced_rate() {
    [ -s "${GAME_WAITS:-}" ] || return 1
    local a b from to
    read -r from a < <(awk '$2 >= 1 { print $1, $2; exit }' "$GAME_WAITS")
    b=$(awk 'END { print $2 }' "$GAME_WAITS")
    read -r to b < <(awk -v n="${b:-0}" '$2 >= n { print $1, $2; exit }' "$GAME_WAITS")
    [ -n "${a:-}" ] && [ -n "${b:-}" ] && [ "$b" -gt "$a" ] || return 1
    local waited
    waited=$(waited_ms "$from" "$to")
    # A run that plays several levels starts the count again with each.
    grep -E -- "$FPS_RE" "$GAME_OUT" | awk -v a="$a" -v b="$b" -v w="$waited" '
        { r = $NF; sub(/fps$/, "", r); frames[NR] = $1; secs[NR] = $1 / r }
        END {
            for (k = a + 1; k <= b; k++) {
                same = frames[k] > frames[k - 1]
                n += same ? frames[k] - frames[k - 1] : frames[k]
                t += same ? secs[k] - secs[k - 1] : secs[k]
            }
            run = t - w / 1000
            if (run <= 0) run = 0.001
            printf "%.1f %d %d\n", n / run, n, w
        }'
}

# ---------------------------------------------------------------------------
# Screenshots and pixels

# shot NAME: screenshot of the game's window to ART/NAME.png, path in SHOT.
# (import can hang on a window that is going away: it gets a time limit.)
grab() { timeout $((5 * SLOW)) import -window "$WID" "$SHOT" 2>>"$ART/import.log"; }
shot() {
    SHOT=$ART/$1.png
    grab && return 0
    # The window was replaced: take the new one, with the focus.
    focus_window && grab
}

# Pixel counts of a screenshot, optionally inside a crop geometry WxH+X+Y.
# Colours of the 16-bit surface come out with zero low bits: the crosshair's
# (0, 255, 0) is #00FC00 and the lock markers' (0, 170, 0) is #00A800; they
# are matched with a small fuzz. Lit means a red channel above 20 %: the
# grey and white lines of sprites and text, never the green crosshair or
# markers.
colour_count() {
    local file=$1 colour=$2 crop=${3:-}
    convert "$file" ${crop:+-crop "$crop" +repage} -fuzz 4% -fill black +opaque "$colour" \
        -fill white -opaque "$colour" -colorspace gray -format '%[fx:int(mean*w*h+0.5)]' info:
}
lit_count() {
    local file=$1 crop=${2:-}
    convert "$file" ${crop:+-crop "$crop" +repage} -channel R -separate +channel -threshold 20% \
        -format '%[fx:int(mean*w*h+0.5)]' info:
}
green_count() { colour_count "$1" '#00FC00' "${2:-}"; }
# A level's screen without the heads-up display's bands along the top and
# bottom edges: where the sprites and the crosshair are.
PLAYFIELD=320x202+0+28
marker_count() { colour_count "$1" '#00A800' "${2:-}"; }

# Bounding box WxH+X+Y of the pixels of one colour (call only when some exist).
colour_box() {
    convert "$1" -fuzz 4% -fill black +opaque "$2" -fill white -opaque "$2" -format '%@' info:
}
# Bounding box WxH+X+Y of the lit pixels (call only when some exist).
lit_box() { convert "$1" -channel R -separate +channel -threshold 20% -format '%@' info:; }
# x of the centre of a box WxH+X+Y
box_centre_x() { local g=$1 w x; w=${g%%x*}; x=${g#*+}; x=${x%%+*}; echo $((x + w / 2)); }
box_centre_y() { local g=$1 h y; h=${g#*x}; h=${h%%+*}; y=${g##*+}; echo $((y + h / 2)); }

# What the screen shows, judged from a fresh screenshot:
#   menu   - lit text, no crosshair, and the same picture for 300 ms (a
#            menu at rest; a level always has its crosshair, an exploding
#            menu never stands still, and the next menu replaces the last
#            frame of one that has just closed within a few milliseconds)
#   play   - the crosshair is there
#   lit    - some lit pixels
#   marker - lock marker pixels (more than the few that the anti-aliased
#            ring of the crosshair may share their colour with)
#   black  - nothing at all
LAST_SHOT_SUM=
LAST_SHOT_SINCE=0
screen_is() {
    local want=$1 name=$2 g l s
    game_alive || return 2
    shot "$name" || return 1
    case $want in
        menu)
            g=$(green_count "$SHOT")
            l=$(lit_count "$SHOT")
            s=$(convert "$SHOT" rgb:- | md5sum)
            if [ "$g" -ne 0 ] || [ "$l" -le 150 ] || [ "$s" != "$LAST_SHOT_SUM" ]; then
                LAST_SHOT_SUM=$s
                LAST_SHOT_SINCE=$(now_ms)
                return 1
            fi
            [ $(($(now_ms) - LAST_SHOT_SINCE)) -ge 300 ]
            ;;
        play) [ "$(green_count "$SHOT")" -gt 0 ] ;;
        lit) [ "$(lit_count "$SHOT")" -gt 0 ] ;;
        marker) [ "$(marker_count "$SHOT")" -gt 20 ] ;;
        black) [ "$(convert "$SHOT" -format '%[max]' info:)" = 0 ] ;;
        *) fail "screen_is: unknown state $want" ;;
    esac
}

# wait_screen STATE NAME [SECONDS]: waits until the screen shows STATE and
# keeps that screenshot as ART/NAME.png.
wait_screen() {
    local want=$1 name=$2 t=${3:-30}
    LAST_SHOT_SUM=
    wait_until "$t" screen_is "$want" "$name" || fail "screen did not show \"$want\" within $t s (last: $name.png)"
    pass "screen shows $want ($name.png)"
}

# A data directory for the run: the shipped font and sounds copied next to
# the fixture levels, campaigns and result levels (the alphabet prefix and
# the level directory prefix are one and the same argument).
make_data_dir() {
    DATA=$ART/data
    mkdir -p "$DATA"
    local c
    for c in a b c d e f g h i j k l m n o p q r s t u v w x y z 0 1 2 3 4 5 6 7 8 9; do
        [ -f "$REPO/data/$c" ] || fail "font file data/$c missing"
        cp "$REPO/data/$c" "$DATA/"
    done
    cp "$FIXTURES"/data/* "$DATA/"
    cp -r "$REPO/data/sounds" "$DATA/"
}
