# SPDX-License-Identifier: MIT
# Closing the window (the close request a window manager sends) ends the
# program with status 0 from every screen: the demo, each diagnostic view,
# a level, a menu, and a level or menu deep inside the game flow.
source "$(dirname "$0")/lib.sh" "$@"

command -v cc >/dev/null || fail "no C compiler to build the close helper"
WM_DELETE=$ART/wm_delete
cc -std=c99 -Wall -o "$WM_DELETE" "$FIXTURES/wm_delete.c" -l:libX11.so.6 || fail "could not build the close helper"

make_data_dir
GAME_CWD=$DATA
start_x

close_window() {
    "$WM_DELETE" "$WID" || fail "could not send the close request to window $WID"
}

# close_in STATE NAME ARGS...: starts the game, waits for the screen to show
# STATE, closes the window, and expects status 0 in good time.
close_in() {
    local want=$1 name=$2
    shift 2
    start_game "$@"
    wait_window
    wait_screen "$want" "$name" 20
    close_window
    expect_exit 0 15
}

close_in play demo
expect_story
close_in play level -l level_long
expect_story
close_in lit sprite -s box
expect_story
close_in lit text -t ./ close
expect_story
close_in lit cubes -c
expect_story

# The main menu: the menu returns at once with no choice.
close_in menu main_menu -m ./
expect_story "-1: "

# A level chosen from the level menu (easy, hard, long, short): the flow
# unwinds without a score or any further menu.
start_game -m ./
wait_window
wait_screen menu main_menu2 20
key Down a
wait_line "1: select level"
wait_screen menu level_menu 20
key Down Down a
wait_line "Selected level: ./level_long"
wait_screen play level_in_game 20
close_window
expect_exit 0 15
expect_story "1: select level" "Selected level: ./level_long"

# The next-level menu of a level list.
start_game -i ./ campaign_duo
wait_window
wait_line "Score 0 / 0" 1 20
wait_screen menu next_menu 20
close_window
expect_exit 0 15
expect_story "Level 0: ./level_easy" "Score 0 / 0" "-1: "
finish
