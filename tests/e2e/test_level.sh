# SPDX-License-Identifier: MIT
# One level ("-l FILE") in a real window: a short level plays to its end at
# 60 frames per second and ends with status 0 on its own; in a long one,
# holding a locks the box under the crosshair, letting go destroys it (its
# explosion plays, then nothing is left but the crosshair), and Escape ends
# the level early with status 0.
source "$(dirname "$0")/lib.sh" "$@"

make_data_dir
GAME_CWD=$DATA
start_x

lit_at_most() { shot "$1" && [ "$(lit_count "$SHOT" "$PLAYFIELD")" -le "$2" ]; }
markers_at_most() { shot "$1" && [ "$(marker_count "$SHOT")" -le "$2" ]; }

# The changes of frame 1 show from frame 2 on: the first frame has nothing
# but the crosshair.
boxes_shown() { # NAME REGION...
    local name=$1 region
    shift
    shot "$name" && [ "$(green_count "$SHOT")" -gt 0 ] || return 1
    for region in "$@"; do
        [ "$(lit_count "$SHOT" "$region")" -gt 50 ] || return 1
    done
}

# Short: 120 frames, three boxes in a row.
start_game -l level_short
wait_window
wait_until 20 boxes_shown short 60x80+50+80 60x80+130+80 60x80+210+80 || fail "the three boxes were not drawn"
pass "the three boxes are drawn with the crosshair: left, centre, right (short.png)"
check "nothing is drawn above and below them" eval '[ "$(lit_count "$SHOT" 320x52+0+28)" -eq 0 ] && [ "$(lit_count "$SHOT" 320x50+0+180)" -eq 0 ]'
check "no lock markers without fire" [ "$(marker_count "$SHOT")" -le 20 ]
expect_exit 0 30
# 120 frames at 60 per second: two seconds; without the pace they would
# take a fraction of one.
check "the short level took at least 1.9 s for its 120 frames (${GAME_MS} ms)" [ "$GAME_MS" -ge 1900 ]
check_fps_range 50 70
expect_story

# Long: lock the box, destroy it, then quit early.
start_game -l level_long
wait_window
wait_until 20 boxes_shown long 80x80+120+80 || fail "the box was not drawn"
pass "the box is drawn in the centre (long.png)"
hold a
wait_screen marker long_locked 10
check "the lock marker frames the box in the centre" eval '[ "$(marker_count "$SHOT" 100x100+110+70)" -gt 20 ] && [ "$(marker_count "$SHOT" 110x240+0+0)" -eq 0 ]'
release a
wait_until 10 markers_at_most long_fired 20 || fail "lock marker still shown after letting go of a"
pass "letting go of a cleared the lock marker (long_fired.png)"
# The box's explosion plays for 100 frames; then it is gone for good.
wait_until 15 lit_at_most long_destroyed 0 || fail "the destroyed box is still drawn"
pass "after its explosion the box is gone (long_destroyed.png)"
check "the crosshair is still drawn" [ "$(green_count "$SHOT")" -gt 0 ]
wait_fps 3 20
check_fps_range 50 70
key Escape
expect_exit 0 10
# Less the time the machine took away (waited_ms): a loaded machine stretches
# the start and the end, but not to ten minutes.
played_ms=$((GAME_MS - $(waited_ms "$GAME_T0")))
check "Escape ended the ten-minute level early (after ${GAME_MS} ms, ${played_ms} ms of it running)" \
    [ "$played_ms" -lt 60000 ]
expect_story
finish
