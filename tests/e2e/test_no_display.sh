# SPDX-License-Identifier: MIT
# No display to show the game on: with DISPLAY unset, or naming a display
# where no X server runs, SDL falls back to a video driver that shows
# nothing. Every mode must then end at once with the display set-up's
# message and status 1, having played nothing and saved nothing. A driver
# that shows nothing asked for by the player (the tests' dummy) still plays.
source "$(dirname "$0")/lib.sh" "$@"

make_data_dir
GAME_CWD=$DATA

# A display number where no server runs (no socket, no lock file).
NO_SERVER=
for n in $(seq 150 199); do
    if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then
        NO_SERVER=":$n"
        break
    fi
done
[ -n "$NO_SERVER" ] || fail "no free display number between :150 and :199"

MODES=("" "-s box" "-l level_short" "-c" "-t ./ abc" "-m ./" "-i ./ campaign_alpha")
MESSAGE="Couldn't set 320x240 video mode: no display"

for display in unset "$NO_SERVER"; do
    for mode in "${MODES[@]}"; do
        home=$ART/home_${display#:}_${GAME_RUNS}
        GAME_ENV=(-u SDL_VIDEODRIVER -u WAYLAND_DISPLAY "VOLLEY_DATA_HOME=$home")
        if [ "$display" = unset ]; then
            GAME_ENV=(-u DISPLAY "${GAME_ENV[@]}")
        else
            GAME_ENV+=("DISPLAY=$display")
        fi
        # shellcheck disable=SC2086 # the mode's words are separate arguments
        start_game $mode
        wait_exit $((5 * SLOW))
        what="volley ${mode:-(demo)}, DISPLAY $display"
        check "$what: status 1 (got $GAME_STATUS)" [ "$GAME_STATUS" -eq 1 ]
        check "$what: ended within 2 s (${GAME_MS} ms)" [ "$GAME_MS" -le $((2000 * SLOW)) ]
        check "$what: the display set-up's message on standard error" grep -qF "$MESSAGE" "$GAME_ERR"
        check "$what: no frame played" bash -c "! grep -qE 'frames in|Score' '$GAME_OUT'"
        check "$what: nothing saved" [ ! -e "$home/scores" ]
    done
done

# Asked for by the player, the dummy driver plays as before: the level runs
# its two seconds and its result is saved.
home=$ART/home_dummy
GAME_ENV=(-u DISPLAY SDL_VIDEODRIVER=dummy "VOLLEY_DATA_HOME=$home")
start_game -l level_short
expect_exit 0 20
check "the dummy driver plays the level (frame-rate lines)" grep -qE "$FPS_RE" "$GAME_OUT"
check "and saves its result" grep -q "^level level_short " "$home/scores"
GAME_ENV=()

finish
