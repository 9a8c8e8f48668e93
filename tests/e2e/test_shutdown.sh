# SPDX-License-Identifier: MIT
# The game is never left running without its display: from every screen
# (the demo, each diagnostic view, a level, a paused level, the main menu, a
# result screen and the next-level menu of a level list) a stop signal ends
# it within a second with status 0, as the window's close does, and an X
# server that goes away under it ends it within two seconds with status 1 and
# one line on standard error. A game stuck in the display layer still ends on
# SIGTERM.
source "$(dirname "$0")/lib.sh" "$@"

make_data_dir
GAME_CWD=$DATA
# A second level directory whose won-level screen lasts long enough to be
# caught while it shows.
SLOW_RESULT=$ART/slow_result
mkdir -p "$SLOW_RESULT"
cp "$DATA"/* "$SLOW_RESULT/"
sed -i 's/^last frame 45$/last frame 3600/' "$SLOW_RESULT/sucess"
grep -qx 'last frame 3600' "$SLOW_RESULT/sucess" || fail "could not lengthen the result screen"

LOST_LINE='volley: lost the connection to the display'

# Short waits are reads that time out: a sleep process would have to be
# started for every look, which takes long on a busy machine.
exec {NAP_FD}<> <(:)

# Through SDL's OpenGL renderer (Mesa's, in software here), where the game
# used to hang when its display went away; the renderer that an unscaled
# window gets by default is tried at the end.
GAME_ENV=(SDL_RENDER_DRIVER=opengl)

# The screens, by name: how to start the game there, what shows once it is
# there (a screen state or a printed line), and what a window's close prints.
reach() {
    case $1 in
        demo) start_game ;;
        sprite) start_game -s box ;;
        text) start_game -t ./ stop ;;
        cubes) start_game -c ;;
        level | paused) start_game -l level_long ;;
        main_menu) start_game -m ./ ;;
        result)
            GAME_CWD=$SLOW_RESULT start_game -i ./ campaign_duo
            ;;
        next_menu) start_game -i ./ campaign_duo ;;
        *) fail "reach: unknown screen $1" ;;
    esac
    wait_window
    case $1 in
        demo | level) wait_screen play "$1" 20 ;;
        paused)
            wait_screen play "$1" 20
            key p
            wait_until 10 screen_still "$1" || fail "p did not hold the level still"
            pass "p paused the level ($1.png)"
            ;;
        sprite | text | cubes) wait_screen lit "$1" 20 ;;
        main_menu) wait_screen menu "$1" 20 ;;
        result)
            wait_line "Score 0 / 0" 1 60
            wait_screen lit "$1" 20
            ;;
        next_menu)
            wait_line "Score 0 / 0" 1 60
            wait_screen menu "$1" 20
            ;;
    esac
}

# The picture stays the same over 300 ms: a paused level.
screen_still() {
    local a
    shot "$1" || return 1
    a=$(convert "$SHOT" rgb:- | md5sum)
    read -rt 0.3 -u "$NAP_FD"
    shot "$1" || return 1
    [ "$(convert "$SHOT" rgb:- | md5sum)" = "$a" ]
}

closed_story() {
    case $1 in
        main_menu) expect_story "-1: " ;;
        result) expect_story "Level 0: ./level_easy" "Score 0 / 0" ;;
        next_menu) expect_story "Level 0: ./level_easy" "Score 0 / 0" "-1: " ;;
        *) expect_story ;;
    esac
}

SCREENS="demo sprite text cubes level paused main_menu result next_menu"

# ends_within MS: waits for the game to end, at most MS (stretched by
# E2E_SLOW) after T_ACT; the time into ENDED_MS, the status into GAME_STATUS.
# The limit is the game's own promptness: time that the game, its X server
# or this script spent waiting for a processor on a loaded machine
# (waited_ms, the script's own run delay) is added to it.
ends_within() {
    local limit=$(($1 * SLOW)) pid=$GAME_PID elapsed waited=0 own0 own
    own0=$(run_delay_ns $$)
    while game_alive; do
        elapsed=$(($(now_ms) - T_ACT))
        if [ "$elapsed" -gt "$limit" ]; then
            waited=$(($(waited_ms "$T_ACT") + ($(run_delay_ns $$) - own0) / 1000000))
            [ "$elapsed" -gt $((limit + waited)) ] && break
        fi
        read -rt 0.01 -u "$NAP_FD"
    done
    ENDED_MS=$(($(now_ms) - T_ACT))
    own=$(run_delay_ns $$)
    waited=$(($(waited_ms "$T_ACT") + (own - own0) / 1000000))
    if game_alive; then
        ps -L -o tid,stat,wchan:32,time,comm -p "$pid"
        fail "volley still running ${ENDED_MS} ms after the $WHAT (${waited} ms of it waiting for a processor)"
    fi
    wait "$pid"
    GAME_STATUS=$?
    GAME_PID=
    [ $((ENDED_MS - waited)) -le "$limit" ] ||
        fail "volley ended only ${ENDED_MS} ms after the $WHAT, ${waited} ms of it waiting for a processor (status $GAME_STATUS)"
    [ "$waited" -eq 0 ] || echo "  (${waited} ms of the ${ENDED_MS} ms waiting for a processor)"
}

stderr_lines() { grep -c '' "$GAME_ERR"; }

# ---------------------------------------------------------------------------
# SIGTERM, from every screen: the program unwinds as on the window's close.
start_x
for screen in $SCREENS; do
    reach "$screen"
    WHAT=SIGTERM
    T_ACT=$(now_ms)
    kill -TERM "$GAME_PID"
    ends_within 1000
    check "SIGTERM in $screen: ended after $ENDED_MS ms with status 0 (got $GAME_STATUS)" [ "$GAME_STATUS" -eq 0 ]
    closed_story "$screen"
done

# SIGINT and SIGHUP do the same. (A shell starts background jobs with SIGINT
# ignored, and the game keeps an ignored signal ignored: here it is not.)
GAME_WRAP=(env --default-signal=INT)
reach level
WHAT=SIGINT
T_ACT=$(now_ms)
kill -INT "$GAME_PID"
ends_within 1000
check "SIGINT in level: ended after $ENDED_MS ms with status 0 (got $GAME_STATUS)" [ "$GAME_STATUS" -eq 0 ]
GAME_WRAP=()
reach main_menu
WHAT=SIGHUP
T_ACT=$(now_ms)
kill -HUP "$GAME_PID"
ends_within 1000
check "SIGHUP in main_menu: ended after $ENDED_MS ms with status 0 (got $GAME_STATUS)" [ "$GAME_STATUS" -eq 0 ]
closed_story main_menu

# A game stuck in the display layer: its X server frozen, the game blocks in
# its next exchange with it. SIGTERM still ends it within a second; it dies of
# the signal, having said so.
reach main_menu
kill -STOP "$XVFB_PID"
sleep 0.5
WHAT=SIGTERM
T_ACT=$(now_ms)
kill -TERM "$GAME_PID"
ends_within 1000
kill -CONT "$XVFB_PID"
check "SIGTERM with the display frozen: ended after $ENDED_MS ms, killed by SIGTERM (status $GAME_STATUS)" \
    [ "$GAME_STATUS" -eq $((128 + 15)) ]
check "one line on standard error: $(head -c 200 "$GAME_ERR")" \
    eval '[ "$(stderr_lines)" -eq 1 ] && grep -qx "volley: did not stop in time; ended at once" "$GAME_ERR"'

# ---------------------------------------------------------------------------
# The X server stopped under every screen, each on a server of its own.
lose_display_in() {
    [ -n "$XVFB_PID" ] || start_x
    reach "$1"
    WHAT="X server's end"
    T_ACT=$(now_ms)
    kill "$XVFB_PID"
    wait "$XVFB_PID" 2>/dev/null
    XVFB_PID=
    [ -n "$XEV_PID" ] && kill "$XEV_PID" 2>/dev/null
    XEV_PID=
    ends_within 2000
    check "display lost in $1${2:-}: ended after $ENDED_MS ms with status 1 (got $GAME_STATUS)" [ "$GAME_STATUS" -eq 1 ]
    check "one line on standard error: $(head -c 200 "$GAME_ERR")" \
        eval '[ "$(stderr_lines)" -eq 1 ] && grep -qxF "$LOST_LINE" "$GAME_ERR"'
}
for screen in $SCREENS; do
    lose_display_in "$screen"
done

# The same with the renderer chosen by default for an unscaled window.
GAME_ENV=()
lose_display_in demo " (default renderer)"
[ -n "$XVFB_PID" ] || start_x
reach level
WHAT=SIGTERM
T_ACT=$(now_ms)
kill -TERM "$GAME_PID"
ends_within 1000
check "SIGTERM in level (default renderer): ended after $ENDED_MS ms with status 0 (got $GAME_STATUS)" \
    [ "$GAME_STATUS" -eq 0 ]

left=$(games_left)
check "no game of this script is left running (process list: ${left:-none})" [ -z "$left" ]
finish
