# SPDX-License-Identifier: MIT
# What a level says to the player, by real keys in a window: the level's
# name and first comment line at its start, gone after 2.5 seconds; on the
# result screens BEST RUN KEPT, CAMPAIGN COMPLETE with the totals (the best
# total kept with the bests) and BEST SO FAR on a lost level; REPLAY and the
# run's score while the kept run is watched; the crosshair's marker on the
# edge it left by; the muted sign in a level, on the pause screen and in the
# menus; the pause screen naming the keys.
source "$(dirname "$0")/lib.sh" "$@"

make_data_dir
cp "$FIXTURES"/signs/* "$DATA/"
GAME_CWD=$DATA
start_x

# What the additions say is drawn in two cyans (the 16-bit screen drops the
# low bits): bright for names and news, soft for the rest.
bright_count() { colour_count "$1" '#28DCF8' "${2:-}"; }
soft_count() { colour_count "$1" '#1894C8' "${2:-}"; }
amber_count() { colour_count "$1" '#FFC828' "${2:-}"; }
plain_count() { colour_count "$1" '#6EAAFF' "${2:-}"; }
NAME_BAND=320x20+0+34
COMMENT_BAND=320x26+0+58
MIDDLE=320x110+0+92
CORNER=22x18+298+222

shown() { shot "$1" && [ "$(eval "$2")" -gt "$3" ]; }
# Bounding box WxH+X+Y of one colour's pixels inside a crop of the picture.
crop_colour_box() {
    convert "$1" -crop "$3" +repage -fuzz 4% -fill black +opaque "$2" -fill white -opaque "$2" -format '%@' info:
}
gone() { shot "$1" && [ "$(eval "$2")" -eq 0 ]; }

# --- A campaign of two levels, each won by one shot ------------------------
start_game -i . campaign_signs
wait_window
wait_until 10 shown intro 'bright_count "$SHOT" $NAME_BAND' 40 || fail "the level's name did not show at its start"
pass "the level's name shows at its start ($(bright_count "$SHOT" $NAME_BAND) pixels, intro.png)"
check "its comment line under it ($(soft_count "$SHOT" $COMMENT_BAND) pixels)" [ "$(soft_count "$SHOT" $COMMENT_BAND)" -gt 100 ]
check "the middle of the screen stays clear of it" eval '[ "$(bright_count "$SHOT" $MIDDLE)" -eq 0 ] && [ "$(soft_count "$SHOT" $MIDDLE)" -eq 0 ]'
t_intro=$(now_ms)
wait_until 10 gone intro_gone 'bright_count "$SHOT" 320x60+0+30; soft_count "$SHOT" 320x60+0+30' || fail "the introduction stayed"
check "the introduction went after its 2.5 seconds (gone $(($(now_ms) - t_intro)) ms after it was seen)" \
    [ $(($(now_ms) - t_intro)) -ge 1000 ]

hold space
wait_screen marker first_locked 10
release space
sleep 0.3
key Escape
wait_line "Score 1 / 1" 1 20
wait_until 10 shown first_result 'bright_count "$SHOT" 320x14+0+223' 30 ||
    fail "the result screen did not say the run was kept"
pass "a new best: the result screen says BEST RUN KEPT (first_result.png)"
check "the best run is kept" [ -f "$VOLLEY_DATA_HOME/replays/level_sign_first.best.replay" ]
check "not the last level: no CAMPAIGN COMPLETE" [ "$(bright_count "$SHOT" 320x30+0+140)" -eq 0 ]
wait_screen menu next_menu 30
key a
wait_line "0: next level" 1 10
wait_line "Level 1: ./level_sign_last" 1 10
wait_until 10 shown last_intro 'bright_count "$SHOT" $NAME_BAND' 40 || fail "the second level's name did not show"
check "a level without a comment shows just its name" [ "$(soft_count "$SHOT" $COMMENT_BAND)" -eq 0 ]
hold space
wait_screen marker last_locked 10
release space
sleep 0.3
key Escape
wait_line "Score 1 / 1" 2 20
wait_until 10 shown campaign_complete 'bright_count "$SHOT" 320x12+0+144' 60 ||
    fail "the campaign's last level won did not say CAMPAIGN COMPLETE"
pass "the last level won: CAMPAIGN COMPLETE (campaign_complete.png)"
check "with the total and the best total under it" [ "$(soft_count "$SHOT" 320x12+0+158)" -gt 40 ]
expect_exit 0 30
check "the campaign's best total is kept with the bests" grep -qx "level campaign_signs 2 1" "$VOLLEY_DATA_HOME/scores"
expect_story "Level 0: ./level_sign_first" "Score 1 / 1" "0: next level" "Level 1: ./level_sign_last" "Score 1 / 1"

# --- Watching the kept run: REPLAY and its score in the top right corner ----
cp "$VOLLEY_DATA_HOME/replays/level_sign_first.best.replay" "$ART/first.replay"
start_game -p "$ART/first.replay"
wait_window
wait_until 10 shown replay 'bright_count "$SHOT" 80x12+240+20' 20 || fail "REPLAY did not show while the run played"
pass "the watched run says REPLAY (replay.png)"
check "and its score under it" [ "$(soft_count "$SHOT" 80x10+240+32)" -gt 15 ]
key Escape
expect_exit 0 20

# --- A lost level's new best is the best so far ----------------------------
start_game -i . campaign_far
wait_window
wait_screen play far_start 20
hold space
wait_screen marker far_locked 10
release space
sleep 0.3
key Escape
wait_line "Score 1 / 5" 1 20
# NEW BEST is 76 pixels wide, BEST SO FAR 106.
best_width() {
    shot "$1" && [ "$(amber_count "$SHOT" 320x18+0+206)" -gt 30 ] || return 1
    local box
    box=$(crop_colour_box "$SHOT" '#FFC828' 320x18+0+206)
    [ "${box%%x*}" -gt 95 ]
}
wait_until 10 best_width far_result || fail "the lost level's best did not say BEST SO FAR"
pass "a lost level's new best says BEST SO FAR, not NEW BEST (far_result.png)"
wait_screen menu far_retry 30
key q
expect_exit 0 20

# --- The marker, the muted sign and the pause screen in one level ----------
start_game -l level_sign_first
wait_window
wait_screen play level_start 20
check "no muted sign while the sound plays" [ "$(soft_count "$SHOT" $CORNER)" -eq 0 ]
key m
wait_until 5 shown muted "soft_count \"\$SHOT\" $CORNER" 10 || fail "m did not show the muted sign"
pass "m mutes: the muted sign in the bottom right corner (muted.png)"
hold z Left
edge() { shot "$1" && [ "$(green_count "$SHOT" 14x240+0+0)" -gt 4 ] && [ "$(green_count "$SHOT" 300x240+20+0)" -eq 0 ]; }
wait_until 10 edge marker || fail "no marker on the left edge once the crosshair left by it"
release z Left
pass "the crosshair left by the left edge: its marker sits there in its green (marker.png)"
key p
paused() { shot "$1" && [ "$(amber_count "$SHOT" 320x46+0+100)" -gt 50 ]; }
wait_until 5 paused paused || fail "p did not pause"
hint=$(crop_colour_box "$SHOT" '#6EAAFF' 320x12+0+132)
check "the pause names the keys: one line of ${hint%%x*} pixels (the old hint was 123)" [ "${hint%%x*}" -gt 200 ]
check "the muted sign shows on the pause screen" [ "$(soft_count "$SHOT" $CORNER)" -gt 10 ]
key p
key Escape
expect_exit 0 20
check "the muted setting is kept" grep -qx "muted 1" "$VOLLEY_DATA_HOME/scores"

# --- The muted sign in the menus -------------------------------------------
start_game -m .
wait_window
wait_screen menu menu_muted 20
check "the muted sign shows over the main menu" [ "$(soft_count "$SHOT" $CORNER)" -gt 10 ]
key m
wait_until 5 gone menu_unmuted "soft_count \"\$SHOT\" $CORNER" || fail "the muted sign stayed after m"
pass "m again: the sign is gone (menu_unmuted.png)"
key Up
wait_screen menu menu_quit 10
key a
expect_exit 0 20
finish
