# SPDX-License-Identifier: MIT
# The options screen by real keys: o opens it over the main menu; Left and
# Right change the volume, mute, the window's scale and the music's volume,
# and Return switches
# fullscreen, each kept in the settings file at once; a control takes a new key (one taken from another
# control is said so on screen, Escape keeps the keys); the new key works in
# the menu at once and in the next run; Escape gives the menu back as it was.
source "$(dirname "$0")/lib.sh" "$@"

make_data_dir
GAME_CWD=$DATA
SCORES=$VOLLEY_DATA_HOME/scores
start_x

same_as() { [ "$(convert "$1" rgb:- | md5sum)" = "$(convert "$2" rgb:- | md5sum)" ]; }
same_but_corner() { [ "$(convert "$1" -crop 296x240+0+0 rgb:- | md5sum)" = "$(convert "$2" -crop 296x240+0+0 rgb:- | md5sum)" ]; }
# The rows alone, without the message under them.
same_rows() { [ "$(convert "$1" -crop 320x205+0+0 rgb:- | md5sum)" = "$(convert "$2" -crop 320x205+0+0 rgb:- | md5sum)" ]; }
changed_from() { shot "$2" && ! same_as "$SHOT" "$1"; }
kept() { [ -f "$SCORES" ] && grep -Fxq -- "$1" "$SCORES"; }
wait_kept() { wait_until 10 kept "$1" || fail "\"$1\" not kept in the settings ($(tr '\n' '|' <"$SCORES" 2>/dev/null))"; pass "kept: $1"; }
# Row N of the screen (0 the effects volume), 9 pixels apart from y 22.
row_lit() { lit_count "$SHOT" "300x8+18+$((22 + 9 * $1))"; }
MESSAGE=320x10+0+211

start_game -m ./
wait_window 30
wait_screen menu main_menu 20
key o
wait_until 10 changed_from "$ART/main_menu.png" options || fail "o did not open the options screen"
check "o shows the options: twenty-one rows ($(lit_count "$SHOT" 300x189+18+22) lit pixels)" \
    eval '[ "$(row_lit 0)" -gt 40 ] && [ "$(row_lit 20)" -gt 20 ]'
cp "$SHOT" "$ART/options_first.png"

key Left Left
wait_kept "volume 8"
key Down Right
wait_kept "muted 1"
key Down Down Right Right
wait_kept "scale 2"
check "the scale is kept as one line" [ "$(grep -c '^scale' "$SCORES")" -eq 1 ]
key Left
wait_kept "scale 1"
key Down Left
wait_kept "music 6"

# The fire row (row 9): a and Space fire; k alone from now on.
key Down Down Down Down Down Return
wait_until 5 eval 'shot waiting && [ "$(lit_count "$SHOT" "$MESSAGE")" -gt 40 ]' || fail "no prompt for the new key"
pass "a prompt for the new key (waiting.png)"
key k
wait_kept "key fire k"
check "fire's other keys let go first" eval '[ "$(grep -Fxn "unbind fire" "$SCORES" | cut -d: -f1)" -lt "$(grep -Fxn "key fire k" "$SCORES" | cut -d: -f1)" ]'
shot fire_k
k_alone=$(lit_count "$SHOT" "$MESSAGE")
# Fast (row 10) takes k: fire is left without a key, and the screen says so.
key Down Return k
wait_kept "key fast k"
wait_until 5 eval 'shot fast_k && [ "$(lit_count "$SHOT" "$MESSAGE")" -gt $((k_alone + 40)) ]' ||
    fail "the key taken from fire was not said on screen ($k_alone lit pixels alone)"
pass "the key taken from fire is said on screen (fast_k.png: $(lit_count "$SHOT" "$MESSAGE") lit pixels, $k_alone before)"
# Escape while waiting keeps the keys.
lines=$(wc -l <"$SCORES")
key Return Escape
sleep $((SLOW))
check "Escape while waiting kept the keys ($lines lines)" [ "$(wc -l <"$SCORES")" -eq "$lines" ]
# Fire gets k back, and f beside it is not asked for: space stays unbound.
key Up Return k
wait_until 10 eval '[ "$(grep -c "^key fire k$" "$SCORES")" -eq 2 ]' || fail "fire did not take k back"
pass "fire took k back"
shot options_last
key Escape
# As it was but for the muted sign in its corner: the game is muted now.
wait_until 10 eval 'shot menu_back && same_but_corner "$SHOT" "$ART/main_menu.png"' ||
    fail "Escape did not give the main menu back as it was"
pass "Escape gives the main menu back as it was"

# k now selects in the menu, a does nothing.
key a
sleep $((SLOW))
check "a no longer selects" [ "$(story | wc -l)" -eq 0 ]
key k
wait_line "0: select campaign"
wait_screen menu campaign_menu 20
key Escape
wait_screen menu main_menu_again 20
key Up k
wait_line "2: quit"
expect_exit 0 20
expect_story "0: select campaign" "2: quit"
check "nothing on standard error" [ ! -s "$GAME_ERR" ]
check_fps_range 50 70

# The next run reads it all back: k selects, the options show as left.
start_game -m ./
wait_window 30
wait_screen menu main_menu_run2 20
key o
wait_until 10 changed_from "$ART/main_menu_run2.png" options_run2 || fail "o did not open the options in the next run"
key Down Down Down Down Down Down Down Down Down
wait_until 10 eval 'shot options_run2_fire && same_rows "$SHOT" "$ART/options_last.png"' ||
    fail "the options of the next run differ from those left (options_run2_fire.png, options_last.png)"
pass "the next run shows the options as they were left"
key Escape
wait_screen menu main_menu_run2_back 20
key Up k
wait_line "2: quit"
expect_exit 0 20
check "no settings line was found bad" [ ! -s "$GAME_ERR" ]

# Fullscreen from the options (it needs a window manager), and back.
start_wm
start_game -m ./
wait_until 20 size_is 320x240 || fail "no 320x240 window at the kept scale 1 (got $(window_size))"
wait_until 20 focus_managed || fail "the managed window did not take the focus"
key o
sleep $((SLOW))
key Down Down Return
wait_until 10 size_is 640x480 || fail "the fullscreen row did not fill the screen (window $(window_size))"
wait_kept "fullscreen 1"
key Return
wait_until 10 size_is 320x240 || fail "the fullscreen row again did not give the window back (window $(window_size))"
wait_kept "fullscreen 0"
key Escape
sleep $((SLOW))
key Up Return
wait_line "2: quit"
expect_exit 0 20
stop_wm
finish
