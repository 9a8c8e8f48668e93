# SPDX-License-Identifier: MIT
# The records screen by real keys: r opens it over the main menu with each
# campaign's levels; a level not reached cannot be played from there; once
# the campaign's first level is won its row shows the best and "won", the
# best and last runs are watched from it and the screen comes back at the
# same row; the campaign is played again from its second level; Escape
# gives the menu back as it was.
source "$(dirname "$0")/lib.sh" "$@"

make_data_dir
GAME_CWD=$DATA
start_x

same_as() { [ "$(convert "$1" rgb:- | md5sum)" = "$(convert "$2" rgb:- | md5sum)" ]; }
changed_from() { shot "$2" && ! same_as "$SHOT" "$1"; }
is_records() { changed_from "$ART/main_menu.png" "$1" && [ "$(lit_count "$SHOT" 300x60+6+30)" -gt 200 ]; }
shows() { shot "$1" && same_as "$SHOT" "$2"; }
won_count() { colour_count "$1" '#50E478' "$2"; }
# Rows from y 30, 9 pixels apart: alpha, level_gone, easy, duo, easy, hard.
ROW_DUO_EASY=320x8+0+66
FOOTER=320x10+0+226

start_game -m ./
wait_window 30
wait_screen menu main_menu 20
key r
wait_until 10 is_records records_first || fail "r did not show the records (records_first.png)"
pass "r shows the records (records_first.png)"
check "nothing won yet: no row in the won colour" [ "$(won_count "$SHOT" 320x200+0+28)" -eq 0 ]
# Down three times: alpha's easy, duo's easy, duo's hard, not reached yet.
key Down Down Down
wait_until 5 eval 'changed_from "$ART/records_first.png" records_hard' || fail "Down did not move the row"
key Return Right Return
sleep $((SLOW))
check "hard, not reached, cannot be played from the records" [ "$(story | wc -l)" -eq 0 ]
key Escape
wait_until 10 shows main_menu_back "$ART/main_menu.png" || fail "Escape did not give the main menu back"
pass "Escape gives the main menu back as it was"

# Duo's first level won, then quit at the next-level menu.
key a
wait_line "0: select campaign"
wait_screen menu campaign_menu 20
key Down a
wait_line "Level 0: ./level_easy"
wait_screen play easy 20
hold a
wait_screen marker easy_locked 10
release a
wait_line "Score 1 / 0"
wait_screen menu next_menu 30
key Down a
wait_line "1: quit"
wait_screen menu main_menu_after 20

key r
wait_until 10 is_records records_won || fail "r did not show the records again"
check "duo's easy shows as won ($(won_count "$SHOT" "$ROW_DUO_EASY") pixels in the won colour)" \
    [ "$(won_count "$SHOT" "$ROW_DUO_EASY")" -gt 20 ]
key Down Down
wait_until 5 eval 'changed_from "$ART/records_won.png" records_duo_easy' || fail "Down did not move the row"
# Its first action is watching the best run: it plays, and ends by itself.
key Return
wait_screen play watch_best 20
wait_until 20 shows records_after_best "$ART/records_duo_easy.png" ||
    fail "after the best run the records did not come back at the same row"
pass "the best run played and the records came back at the same row"
key Right
wait_until 5 eval 'changed_from "$ART/records_duo_easy.png" records_last_chosen' || fail "Right did not change the action"
key Return
wait_screen play watch_last 20
key Escape
wait_until 20 shows records_after_last "$ART/records_last_chosen.png" ||
    fail "Escape in the last run did not come back to the records at the same row"
pass "the last run was watched and left by Escape, back at the same row"
check "watching printed nothing" [ "$(story | wc -l)" -eq 5 ]

# Hard, reached now: played from the records; quit, then back at its row.
key Down
wait_until 5 eval 'changed_from "$ART/records_last_chosen.png" records_hard_reached' || fail "Down did not move"
key Return
wait_line "Level 1: ./level_hard"
wait_screen play hard 20
key Escape
wait_line "Score 0 / 999"
wait_screen menu retry_menu 30
key Down a
wait_line "1: quit"
wait_until 20 is_records records_after_play || fail "the records did not come back after the campaign"
# The row marker and the offer are where they were; hard's best is now 0.
same_in() { [ "$(convert "$1" -crop "$3" rgb:- | md5sum)" = "$(convert "$2" -crop "$3" rgb:- | md5sum)" ]; }
check "back at hard's row after the campaign" eval 'same_in "$ART/records_after_play.png" "$ART/records_hard_reached.png" 14x240+0+0 &&
    same_in "$ART/records_after_play.png" "$ART/records_hard_reached.png" "$FOOTER"'
check "hard's row shows the score the campaign made there" eval '! same_in "$ART/records_after_play.png" "$ART/records_hard_reached.png" 200x8+120+75'
key r
wait_until 10 shows main_menu_end "$ART/main_menu_after.png" || fail "r did not give the main menu back"
pass "r again gives the main menu back as it was"
key Up a
wait_line "2: quit"
expect_exit 0 20
expect_story "0: select campaign" "Selected campaign: ./campaign_duo" "Level 0: ./level_easy" "Score 1 / 0" \
    "1: quit" "Level 1: ./level_hard" "Score 0 / 999" "1: quit" "2: quit"
check_fps_range 50 70
finish
