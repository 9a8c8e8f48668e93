# SPDX-License-Identifier: MIT
# A level list played directly ("-i PREFIX LIST"): the levels in order with
# their result levels and menus, and the program's end where the game flow
# would go back to the main menu. Also a list naming a missing level, played
# unattended with the dummy video driver and the leak checker on, and a
# level directory without a font, whose menus then show no text but still
# answer.
source "$(dirname "$0")/lib.sh" "$@"

make_data_dir
GAME_CWD=$DATA
start_x

# Won, then "quit" in the next-level menu: the program ends.
start_game -i ./ campaign_duo
wait_window
wait_line "Score 0 / 0" 1 20
wait_screen menu next_menu 20
key Down a
wait_line "1: quit"
expect_exit 0 20
expect_story "Level 0: ./level_easy" "Score 0 / 0" "1: quit"

# "next level", then lost, then the try-again menu left with its quit key.
start_game -i ./ campaign_duo
wait_window
wait_line "Score 0 / 0" 1 20
wait_screen menu next_menu2 20
key a
wait_line "Level 1: ./level_hard"
wait_line "Score 0 / 999" 1 20
wait_screen menu retry_menu 20
key q
wait_line "-1: "
expect_exit 0 20
expect_story "Level 0: ./level_easy" "Score 0 / 0" "0: next level" "Level 1: ./level_hard" "Score 0 / 999" "-1: "
check_fps_range 50 70

# A missing level is reported and skipped; the last level, won, ends the
# list without a menu. Nothing needs a key, so no window is needed either.
GAME_ENV=(SDL_VIDEODRIVER=dummy ASAN_OPTIONS=detect_leaks=1 "LSAN_OPTIONS=suppressions=$REPO/tests/lsan.supp")
start_game -i ./ campaign_alpha
expect_exit 0 30
expect_story "Level 0: ./level_gone" "Failed to open file: ./level_gone" "Level 1: ./level_easy" "Score 0 / 0"
check "no leak reported" eval '! grep -q LeakSanitizer "$GAME_ERR"'
GAME_ENV=()

# A level directory without the font: the alphabet fails to load, the result
# level's letters are missing, and the try-again menu has no text to show,
# yet it takes its choice (at once: there is no explosion to wait for).
NOFONT=$ART/nofont
mkdir -p "$NOFONT"
cp "$FIXTURES"/data/{box,level_hard,failure} "$NOFONT/"
printf 'level_hard\n' >"$NOFONT/campaign_lost"
GAME_CWD=$NOFONT
start_game -i ./ campaign_lost
wait_window
wait_line "Score 0 / 999" 1 20
wait_screen black retry_menu_no_font 20
key a
wait_line "0: try again"
wait_line "Score 0 / 999" 2 20
wait_screen black retry_menu_no_font2 20
key Down a
wait_line "1: quit"
expect_exit 0 20
expect_story "Failed to open file: ./a" \
    "Level 0: ./level_hard" "Score 0 / 999" "Failed to open file: n" "Failed to open file: o" "0: try again" \
    "Score 0 / 999" "Failed to open file: n" "Failed to open file: o" "1: quit"
finish
