# SPDX-License-Identifier: MIT
# The main menu's title and hints, and the help screen, by real keys: F1
# and h open help, Escape, q and the same key leave it, the menu comes back
# exactly as it was and still works, nothing is printed for any of it, and
# the menu's frame-rate lines leave the time in help out.
source "$(dirname "$0")/lib.sh" "$@"

make_data_dir
GAME_CWD=$DATA
start_x

TITLE=320x34+0+0    # the game's name above the wheel
HINTS=320x16+0+222  # the line of hints along the bottom
BODY=296x190+12+30  # the help's lines

same_as() { [ "$(convert "$1" rgb:- | md5sum)" = "$(convert "$2" rgb:- | md5sum)" ]; }
is_help() {
    shot "$1" || return 1
    ! same_as "$SHOT" "$ART/main_menu.png" && [ "$(lit_count "$SHOT" "$BODY")" -gt 1500 ]
}
menu_back() { shot "$1" && same_as "$SHOT" "$ART/main_menu.png"; }

start_game -m ./
wait_window 30
wait_screen menu main_menu 20
check "the title is drawn above the wheel ($(lit_count "$SHOT" "$TITLE") lit pixels)" \
    [ "$(lit_count "$SHOT" "$TITLE")" -gt 150 ]
check "a line of hints along the bottom ($(lit_count "$SHOT" "$HINTS") lit pixels)" \
    [ "$(lit_count "$SHOT" "$HINTS")" -gt 60 ]
check "the wheel's front item is still across the middle" [ "$(lit_count "$SHOT" 100x40+60+100)" -gt 100 ]

n=0
for open_close in "F1 Escape" "h q" "F1 F1" "h h" "F1 q"; do
    n=$((n + 1))
    set -- $open_close
    key "$1"
    wait_until 10 is_help "help_$n" || fail "$1 did not show the help screen (help_$n.png)"
    pass "$1 shows the help screen (help_$n.png)"
    # The menu's keys do nothing to the help, and reach the menu neither.
    key Down
    wait_until 5 is_help "help_${n}_down" || fail "the help screen changed after Down"
    check "Down left the help screen as it was" same_as "$ART/help_$n.png" "$ART/help_${n}_down.png"
    key "$2"
    wait_until 10 menu_back "menu_after_$n" || fail "$2 did not give the main menu back as it was (menu_after_$n.png)"
    pass "$2 gives the main menu back as it was, the same item in front"
done

# The menu still works, and turned by none of the keys sent to the help.
key Down a
wait_line "1: select level"
wait_screen menu level_menu 20
check "no title over the other menus" [ "$(lit_count "$SHOT" "$TITLE")" -lt 20 ]
key F1
wait_until 10 is_help help_from_level_menu || fail "F1 did not show the help over the level menu"
pass "F1 shows the help over the level menu too"
key Escape
wait_screen menu level_menu_back 20
check "the level menu is back as it was" same_as "$ART/level_menu.png" "$ART/level_menu_back.png"
key q
wait_screen menu main_menu_again 20
check "q left the level menu for the main menu, title and all" same_as "$ART/main_menu.png" "$SHOT"
key Up a
wait_line "2: quit"
expect_exit 0 20
expect_story "1: select level" "2: quit"
check "nothing on standard error" [ ! -s "$GAME_ERR" ]
check_fps_range 50 70
finish
