# SPDX-License-Identifier: MIT
# The whole game ("-m PREFIX") in a real window, driven as a player would:
# main menu, campaign menu, a campaign whose first level is won and whose
# second is lost, the result levels, "next level", "try again" and "quit",
# then the level menu and a single level, the main menu's quit key, and its
# "quit" item. Every printed line is checked, in order.
#
# Menus: Down and Up turn the wheel to the next and previous item, a selects,
# q leaves; a menu returns once its letters have exploded (about 100 frames),
# so each step waits for the line that the menu prints, and each menu is
# first seen at rest before keys are sent to it.
source "$(dirname "$0")/lib.sh" "$@"

make_data_dir
GAME_CWD=$DATA
start_x

UPPER=320x40+0+60   # where "sucess" writes its letters
LOWER=320x40+0+140  # where "failure" writes its letters

result_shown() { # NAME BAND OTHER-BAND
    shot "$1" || return 1
    [ "$(green_count "$SHOT")" -gt 0 ] && [ "$(lit_count "$SHOT" "$2")" -gt 30 ] && [ "$(lit_count "$SHOT" "$3")" -eq 0 ]
}
markers_at_most() { shot "$1" && [ "$(marker_count "$SHOT")" -le "$2" ]; }

# Lock the box of the level being played and fire at it: one volley of one.
lock_and_fire() {
    wait_screen play "$1" 20
    hold a
    wait_screen marker "$1_locked" 10
    release a
    wait_until 10 markers_at_most "$1_fired" 20 || fail "lock marker still shown after letting go of a"
    pass "locked the box and fired ($1_locked.png)"
}

start_game -m ./
wait_window 30
wait_screen menu main_menu 20
# The item in front is the largest and brightest: "select campaign" across
# the middle; the other two are turned away above and below it.
check "main menu: the front item spans the middle row" eval '[ "$(lit_count "$SHOT" 100x40+60+100)" -gt 100 ] && [ "$(lit_count "$SHOT" 60x40+200+100)" -gt 50 ]'
check "main menu: items turned away above and below" eval '[ "$(lit_count "$SHOT" 320x40+0+50)" -gt 20 ] && [ "$(lit_count "$SHOT" 320x40+0+150)" -gt 20 ]'
key a
wait_line "0: select campaign"

# Campaigns alpha and duo, in byte order: Down brings duo to the front.
wait_screen menu campaign_menu 20
front_alpha=$(lit_count "$SHOT" 320x40+0+100)
key Down
LAST_SHOT_SUM=
wait_screen menu campaign_menu_duo 20
front_duo=$(lit_count "$SHOT" 320x40+0+100)
check "Down turned the wheel: another item in front ($front_alpha then $front_duo lit pixels)" [ "$front_alpha" -ne "$front_duo" ]
key a
wait_line "Selected campaign: ./campaign_duo"
wait_line "Level 0: ./level_easy"
lock_and_fire easy
wait_line "Score 1 / 0"
wait_until 20 result_shown result_won "$UPPER" "$LOWER" || fail "the won level's result level was not shown"
pass "won: the \"sucess\" level is shown (result_won.png)"
wait_screen menu next_menu 20
key a
wait_line "0: next level"
wait_line "Level 1: ./level_hard"
wait_screen play hard 20
wait_line "Score 0 / 999"
wait_until 20 result_shown result_lost "$LOWER" "$UPPER" || fail "the lost level's result level was not shown"
pass "lost: the \"failure\" level is shown (result_lost.png)"
wait_screen menu retry_menu 20
key a
wait_line "0: try again"
lock_and_fire hard_again
wait_line "Score 1 / 999"
wait_screen menu retry_menu_again 20
key Down a
wait_line "1: quit"

# Back in the main menu: "select level"; the levels easy, hard, long,
# short; Up from the first wraps round to the last.
wait_screen menu main_menu_again 20
key Down a
wait_line "1: select level"
wait_screen menu level_menu 20
key Up a
wait_line "Selected level: ./level_short"
wait_screen play short 20
wait_line "Score 0 / 0"
# A won single level ends without a next-level menu: the main menu follows.
wait_screen menu main_menu_after_level 30
key q
wait_line "-1: "
wait_screen menu main_menu_after_quit_key 20
key Up a
wait_line "2: quit"
expect_exit 0 20
expect_story "0: select campaign" \
    "Selected campaign: ./campaign_duo" \
    "Level 0: ./level_easy" \
    "Score 1 / 0" \
    "0: next level" \
    "Level 1: ./level_hard" \
    "Score 0 / 999" \
    "0: try again" \
    "Score 1 / 999" \
    "1: quit" \
    "1: select level" \
    "Selected level: ./level_short" \
    "Score 0 / 0" \
    "-1: " \
    "2: quit"
check_fps_range 50 70
finish
