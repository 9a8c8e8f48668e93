# SPDX-License-Identifier: MIT
# Replays end to end: a level played by real key presses in a window leaves
# its replay in the data directory; "-v" verifies it, "-p" shows it again in
# a window with the same "Score" line; one byte of the level changed makes it
# another level, and one input changed is named at the check point after it.
source "$(dirname "$0")/lib.sh" "$@"

make_data_dir
GAME_CWD=$DATA
printf 'level_easy\n' >"$DATA/campaign_replay"
start_x

# The easy level (180 frames, one box under the crosshair): lock it, let go.
start_game -i . campaign_replay
wait_window
hold a
wait_screen marker locked 20
release a
wait_line "Score 1 / 0" 1 30
expect_exit 0 30
REPLAYS=$VOLLEY_DATA_HOME/replays
check "the run is kept as the level's last run" [ -f "$REPLAYS/level_easy.last.replay" ]
check "and as its best (a new best)" [ -f "$REPLAYS/level_easy.best.replay" ]
check "the two are the same run" cmp -s "$REPLAYS/level_easy.last.replay" "$REPLAYS/level_easy.best.replay"
cp "$REPLAYS/level_easy.last.replay" "$ART/run.replay"
RUN=$ART/run.replay
check "the replay recorded the fire key going down and up" eval 'grep -Eq "^[0-9]+ \+fire$" "$RUN" && grep -Eq "^[0-9]+ -fire$" "$RUN"'

# verify MESSAGE STATUS PATTERN [DIR]: "-v" from the data directory (or DIR).
verify() {
    local out status
    out=$(cd "${4:-$DATA}" && SDL_VIDEODRIVER=dummy "$VOLLEY" -v "$RUN" 2>"$ART/verify.err")
    status=$?
    echo "  -v said: $out (status $status)"
    [ "$status" -eq "$2" ] && [[ $out =~ $3 ]] || fail "$1"
    pass "$1"
}
verify "-v finds the run reproduced" 0 "level_easy score 1 / 0, 180 frames, digest [0-9a-f]{16}: OK$"

# Watched in a window: the same Score line, status 0.
start_game -p "$RUN"
wait_window
expect_exit 0 30
expect_story "Score 1 / 0"
check "watching took the level's 3 s at 60 frames per second (${GAME_MS} ms)" [ "$GAME_MS" -ge 2800 ]
check "nothing on standard error" [ ! -s "$GAME_ERR" ]

# One byte of the level changed: another level.
OTHER=$ART/other
mkdir -p "$OTHER"
cp "$DATA"/level_easy "$DATA"/box "$OTHER/"
sed -i '0,/max targets 4/s//max targets 5/' "$OTHER/level_easy"
check "the copy differs from the level in one byte" [ "$(cmp -l "$DATA/level_easy" "$OTHER/level_easy" | wc -l)" -eq 1 ]
verify "-v reports a changed level as another level" 1 "another level" "$OTHER"

# One input changed in mid-run: fire never let go.
RELEASE=$(grep -E '^[0-9]+ -fire$' "$ART/run.replay" | head -1)
FRAME=${RELEASE%% *}
sed "s/^$FRAME -fire\$/$FRAME +fire/" "$ART/run.replay" >"$ART/changed.replay"
RUN=$ART/changed.replay
CHECK_POINT=$(((FRAME + 59) / 60 * 60))
verify "-v names the check point after the changed input (frame $FRAME)" 1 "DIFFERS at frame $CHECK_POINT: "
start_game -p "$RUN"
wait_window
expect_exit 1 30
check "-p names the frame on standard error" grep -q "the runs parted by frame $CHECK_POINT " "$GAME_ERR"
finish
