# SPDX-License-Identifier: MIT
# The demo of an idle main menu, by real keys: after 30 seconds without
# input the par runs of the data directory play one after another, labelled
# DEMO, and the menu comes back when they are over; a key stops the demo,
# gives the menu back as it was and does nothing else. Nothing is printed,
# saved or kept.
source "$(dirname "$0")/lib.sh" "$@"

make_data_dir
GAME_CWD=$DATA
start_x

# Par runs of two short fixture levels: each played once with -l, its kept
# run copied.
mkdir -p "$DATA/par"
for level in level_easy level_short; do
    start_game -l "$level"
    wait_window 30
    expect_exit 0 20
    cp "$VOLLEY_DATA_HOME/replays/$level.last.replay" "$DATA/par/$level.replay" || fail "no run of $level kept"
done
pass "par runs recorded for level_easy and level_short"

# The menu's run keeps its records apart: anything it saved would show.
export VOLLEY_DATA_HOME=$ART/menu_home
same_as() { [ "$(convert "$1" rgb:- | md5sum)" = "$(convert "$2" rgb:- | md5sum)" ]; }
amber_count() { colour_count "$1" '#FFC828' "${2:-}"; }
CAPTION=200x14+60+3
demo_shown() { shot "$1" && [ "$(green_count "$SHOT")" -gt 0 ] && [ "$(amber_count "$SHOT" "$CAPTION")" -gt 10 ]; }
menu_back() { shot "$1" && same_as "$SHOT" "$ART/main_menu.png"; }

start_game -m ./
wait_window 30
wait_screen menu main_menu 20
t0=$(now_ms)
wait_until 60 demo_shown demo_first || fail "no demo within 60 s of an idle main menu (demo_first.png)"
t1=$(now_ms)
check "the demo started after 30 s of no input, not before ($((t1 - t0)) ms)" [ $((t1 - t0)) -ge 29000 ]
pass "the demo plays, labelled DEMO (demo_first.png)"
wait_until 30 menu_back menu_after_demo || fail "the menu did not come back after the par runs"
t2=$(now_ms)
check "both par runs played, one after the other ($((t2 - t1)) ms for 300 frames)" [ $((t2 - t1)) -ge 4500 ]
pass "after the last par run the main menu is back as it was"

wait_until 60 demo_shown demo_again || fail "no demo after another 30 s"
pass "the demo starts again after another idle 30 s (demo_again.png)"
key Escape
wait_until 10 menu_back menu_after_key || fail "Escape did not stop the demo and give the menu back as it was"
pass "Escape stops the demo: the main menu is back as it was"
sleep $((SLOW))
check "the Escape did nothing else: the menu is still up and nothing was printed" \
    eval 'game_alive && [ "$(story | wc -l)" -eq 0 ] && menu_back menu_still'
key Down
wait_screen menu menu_turned 10
check "the menu turns as before" eval '! same_as "$ART/menu_turned.png" "$ART/main_menu.png"'
key Down Down a
wait_line "0: select campaign"
wait_screen menu campaign_menu 20
key Escape
wait_screen menu main_menu_end 20
key Up a
wait_line "2: quit"
expect_exit 0 20
expect_story "0: select campaign" "2: quit"
check "nothing saved and no run kept ($(find "$VOLLEY_DATA_HOME" -type f 2>/dev/null | wc -l) files)" \
    [ "$(find "$VOLLEY_DATA_HOME" -type f 2>/dev/null | wc -l)" -eq 0 ]
check "nothing on standard error" [ ! -s "$GAME_ERR" ]
check_fps_range 50 70
finish
