# SPDX-License-Identifier: MIT
# The falling-cubes demo (no arguments) in a real window: the arrows move the
# crosshair, holding a locks cubes (lock markers appear), letting go destroys
# them (the markers go), Escape ends it with status 0. The demo prints
# nothing.
source "$(dirname "$0")/lib.sh" "$@"

# Centre of the crosshair in a screenshot, into CX and CY; false when the
# screenshot shows none.
crosshair_in() {
    local box
    [ "$(green_count "$1")" -gt 0 ] || return 1
    box=$(colour_box "$1" '#00FC00')
    CX=$(box_centre_x "$box")
    CY=$(box_centre_y "$box")
}
crosshair_at() { crosshair_in "$1" || fail "no crosshair in $1"; }

# A key moves the crosshair 2 pixels a frame: held for 0.4 s, at most 48
# pixels, so it stays on the screen however late a screenshot comes.
nudge() { hold "$@"; sleep 0.4; release "$@"; }
markers_at_most() { shot "$1" && [ "$(marker_count "$SHOT")" -le "$2" ]; }

start_x
start_game
wait_window
wait_screen play demo_start 20
crosshair_at "$SHOT"
check "crosshair starts at the screen centre (at $CX,$CY)" eval '[ "$CX" -eq 160 ] && [ "$CY" -eq 120 ]' 
check "cubes are drawn ($(lit_count "$SHOT") lit pixels)" [ "$(lit_count "$SHOT")" -gt 20 ]
check "no lock markers before fire is held" [ "$(marker_count "$SHOT")" -le 20 ]

# Right moves it right only, Up moves it up only; it stays where it is let go.
nudge Right
shot demo_right
crosshair_at "$SHOT"
x_after_right=$CX
check "Right moved the crosshair right and kept its row (at $CX,$CY)" eval '[ "$CX" -ge 166 ] && [ "$CY" -eq 120 ]' 
nudge Up
shot demo_up
crosshair_at "$SHOT"
check "Up moved the crosshair up and kept its column (at $CX,$CY)" eval '[ "$CY" -le 114 ] && [ "$CX" -eq "$x_after_right" ]' 

# Hold fire and sweep the crosshair over the falling cubes until one is
# locked: a darker green rectangle around it.
# Back near the centre, where the cubes start.
nudge Left Down
hold a
locked=0
for round in 1 2 3 4 5 6; do
    # Short fixed moves out and back: the crosshair stays within 48 pixels
    # of the centre however slowly the screenshots come.
    for dir in "Left Up" "Right Down" "Right Down" "Left Up" "Right Up" "Left Down" "Left Down" "Right Up"; do
        nudge $dir
        shot demo_locked
        if [ "$(marker_count "$SHOT")" -gt 20 ]; then
            locked=1
            break 2
        fi
    done
done
check "holding a over cubes locked one ($(marker_count "$SHOT") marker pixels in demo_locked.png)" [ $locked = 1 ]

# Letting go fires: the locked cubes explode and their markers go.
release a
wait_until 10 markers_at_most demo_released 20 || fail "lock markers still shown after letting go of a"
pass "letting go of a cleared the lock markers (demo_released.png)"
check "the crosshair is still drawn after firing" [ "$(green_count "$SHOT")" -gt 0 ]

key Escape
expect_exit 0 20
expect_story
check "the demo prints no frame-rate lines" [ "$(fps_count)" -eq 0 ]
finish
