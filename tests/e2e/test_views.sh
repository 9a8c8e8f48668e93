# SPDX-License-Identifier: MIT
# The diagnostic views in a real window: "-s FIGURE" (one figure spinning in
# the centre), "-t PREFIX TEXT" (a text written with the font), "-c" (26
# exploding cubes). Each shows its picture where it belongs and nothing
# elsewhere, reports its frame rate, and ends on its key with status 0.
source "$(dirname "$0")/lib.sh" "$@"

make_data_dir
start_x

lit_in() { lit_count "$SHOT" "$1"; }

# -s: the box spins about its vertical axis, 50 times its size, in the
# centre: nothing lies farther than 87 pixels from the centre.
start_game -s "$FIXTURES/data/box"
wait_window
wait_screen lit sprite 20
check "-s draws the figure around the centre ($(lit_in 180x180+70+30) lit pixels)" [ "$(lit_in 180x180+70+30)" -gt 200 ]
check "-s leaves the left and right edges black" eval '[ "$(lit_in 60x240+0+0)" -eq 0 ] && [ "$(lit_in 60x240+260+0)" -eq 0 ]'
check "-s draws no crosshair" [ "$(green_count "$SHOT")" -eq 0 ]
wait_fps 1 20
key space
expect_exit 0 20
expect_story

# -t: the text stands at pen position (100, 120), letters about 20 pixels tall.
start_game -t "$DATA/" "volley 42"
wait_window
wait_screen lit text 20
check "-t writes the text right of x 100 around y 120 ($(lit_in 220x50+98+95) lit pixels)" [ "$(lit_in 220x50+98+95)" -gt 200 ]
check "-t leaves the screen outside the text black" eval '[ "$(lit_in 95x240+0+0)" -eq 0 ] && [ "$(lit_in 320x90+0+0)" -eq 0 ] && [ "$(lit_in 320x90+0+150)" -eq 0 ]'
wait_fps 1 20
key Return
expect_exit 0 20
expect_story

# -t with no drawable character: no sprites, a black screen, still a loop
# that reports its frame rate and ends on a key.
start_game -t "$DATA/" "NO TEXT!"
wait_window
wait_fps 1 20
shot text_none
check "-t without drawable characters shows a black screen" screen_is black text_none
key x
expect_exit 0 20
expect_story

# -c: the cubes spell a word across the middle; other keys than Escape and
# q are ignored.
start_game -c
wait_window
wait_screen lit cubes 20
check "-c draws the block of cubes in the centre ($(lit_in 240x100+40+70) lit pixels)" [ "$(lit_in 240x100+40+70)" -gt 300 ]
check "-c leaves the top and bottom black" eval '[ "$(lit_in 320x40+0+0)" -eq 0 ] && [ "$(lit_in 320x40+0+200)" -eq 0 ]'
key space a Return
n=$(fps_count)
wait_fps $((n + 1)) 20
check "-c goes on after keys other than Escape and q" game_alive
shot cubes_later
check "-c still draws after those keys" [ "$(lit_count "$SHOT")" -gt 300 ]
key q
expect_exit 0 20
expect_story
finish
