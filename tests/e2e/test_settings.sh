# SPDX-License-Identifier: MIT
# The player's settings in the real game: a key bound in the settings file
# plays a level (a bad line beside it is named and skipped), the volume keys
# change the recorded sound and are kept for the next run, the window opens
# at the largest whole scale that fits the screen (or the player's own), and
# fullscreen is kept for the next run.
source "$(dirname "$0")/lib.sh" "$@"

make_data_dir
cp "$FIXTURES"/hud/* "$DATA/"
GAME_CWD=$DATA
SCORES=$VOLLEY_DATA_HOME/scores
mkdir -p "$VOLLEY_DATA_HOME"
# The player's own choice would win over every default tried here.
unset SDL12COMPAT_WINDOW_SCALING SDL_RENDER_DRIVER

amber_count() { colour_count "$1" '#FFC828' "${2:-}"; }
goal_shown() { shot "$1" && [ "$(amber_count "$SHOT" 120x18+0+2)" -gt 10 ]; }
# The main menu's last item, quit, is one step up from the first; under a
# window manager the menu is not looked at, only given time to settle.
quit_menu() {
    if [ "${1:-}" = blind ]; then sleep $((2 * SLOW)); else wait_screen menu "menu_$GAME_RUNS" 20; fi
    key Up a
    expect_exit 0 20
}
window_is() { find_window && [ "$(window_size)" = "$1" ]; }
# The menu at rest in the fullscreen window, scaled up to the 1920x1080 screen:
# its lit text wider than a whole 960x720 window could show, inside the
# 1440x1080 picture between the black bars at the sides, and no title bar in
# it. (A picture of the root window is no proof: the window manager's frames
# light it too, and frames left from the switch linger in the window until
# the game draws; their blue title bars come to thousands of coloured
# pixels, the scaled menu's smoothed edges to about a hundred.)
menu_fills_screen() {
    wait_screen menu "$1" 20
    local size box w x coloured
    size=$(identify -format '%wx%h' "$SHOT")
    box=$(lit_box "$SHOT")
    w=${box%%x*}
    x=${box#*+}
    x=${x%%+*}
    coloured=$(convert "$SHOT" -colorspace HSL -channel G -separate +channel -threshold 25% \
        -format '%[fx:int(mean*w*h+0.5)]' info:)
    scaled_up() {
        [ "$size" = 1920x1080 ] && [ "$w" -gt 960 ] && [ "$x" -ge 240 ] && [ $((x + w)) -le 1680 ] &&
            [ "$coloured" -lt 1000 ]
    }
    check "$2: the menu's text spans $box of the $size window, $coloured coloured pixels ($1.png)" scaled_up
}

# --- Fire bound to k; a bad line named, the rest used ---------------------
X_SCREEN=640x480 start_x
printf '%s\n' "volley scores 1.1" "key fire k" "key fire no such key" "unbind fire space" >"$SCORES"
start_game -l level_goal
wait_window
wait_screen play k_start 20
check "a 640x480 screen: the window is 320x240 ($(window_size))" [ "$(window_size)" = 320x240 ]
hold k
wait_screen marker k_locked 10
release k
wait_until 10 goal_shown k_fired || fail "letting go of k did not fire a volley"
pass "holding k locked the box, letting go fired: the goal is reached (k_fired.png)"
key Escape
expect_exit 0 20
check "the volley's score is kept: $(grep level_goal "$SCORES")" grep -qx 'level level_goal 1 1' "$SCORES"
check "the bad line is named with its number on standard error: $(cat "$GAME_ERR")" \
    grep -q 'line 3: "key fire no such key": no key called "no such key"; ignored' "$GAME_ERR"
check "the settings' lines are kept as written" \
    [ "$(grep -c -e '^key fire k$' -e '^key fire no such key$' -e '^unbind fire space$' "$SCORES")" -eq 3 ]

# Space no longer fires: the box stays unlocked while it is held.
start_game -l level_goal
wait_window
wait_screen play space_start 20
hold space
sleep $((1 * SLOW))
shot space_held
check "Space, unbound from fire, locks nothing ($(marker_count "$SHOT") marker pixels)" [ "$(marker_count "$SHOT")" -le 12 ]
release space
key Escape
expect_exit 0 20

# --- The volume: recorded louder and quieter, kept for the next run -------
# The peak of the recorded stream (16-bit stereo).
peak() {
    python3 -c 'import array, sys; s = array.array("h", open(sys.argv[1], "rb").read()); print(max(abs(v) for v in s) if s else 0)' "$1"
}
# A campaign played unattended on the dummy video driver, its sound recorded.
record() {
    GAME_ENV=(SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=disk "SDL_DISKAUDIOFILE=$ART/$1.raw")
    start_game -i ./ campaign_alpha
    expect_exit 0 30
    GAME_ENV=()
}
printf '%s\n' "volley scores 1.1" "volume 10" >"$SCORES"
record volume10
loud=$(peak "$ART/volume10.raw")
check "at volume 10 the won phrase is heard (peak $loud)" [ "$loud" -gt 2000 ]

start_game -m ./
wait_window
wait_screen menu volume_menu 20
key minus minus minus minus minus
quit_menu
check "five presses of - are kept: $(grep volume "$SCORES")" grep -qx 'volume 5' "$SCORES"
record volume5
half=$(peak "$ART/volume5.raw")
check "at volume 5 the peak ($half) is about half that at 10 ($loud)" \
    python3 -c "import sys; sys.exit(not 0.4 <= $half / $loud <= 0.6)"

# The bar over a level, for a second.
start_game -l level_goal
wait_window
wait_screen play bar_start 20
# The key reaches the game's next frame, which may come after a picture taken
# at once: the bar is looked for while it shows.
bar_shown() { shot volume_bar && bar=$(amber_count "$SHOT" 70x14+250+212) && [ "$bar" -gt 80 ]; }
key equal
wait_until 1 bar_shown || fail "= did not show the volume bar in the bottom right (${bar:-no} amber pixels, volume_bar.png)"
pass "= shows the volume bar in the bottom right ($bar amber pixels, volume_bar.png)"
sleep $((2 * SLOW))
shot volume_bar_gone
check "a second later it is gone" [ "$(amber_count "$SHOT" 70x14+250+212)" -eq 0 ]
key Escape
expect_exit 0 20
check "= is kept too: $(grep volume "$SCORES")" grep -qx 'volume 6' "$SCORES"
stop_x

# --- The window fits a 1920x1080 screen --------------------------------------
X_SCREEN=1920x1080 start_x
rm -f "$SCORES"
start_game -m ./
wait_window
wait_until 10 window_is 1280x960 || fail "the window on a 1920x1080 screen is $(window_size), not 1280x960"
pass "a 1920x1080 screen: the window opens 1280x960, four times 320x240"
quit_menu

GAME_ENV=(SDL12COMPAT_WINDOW_SCALING=2)
start_game -m ./
wait_window
check "SDL12COMPAT_WINDOW_SCALING=2 wins: the window is $(window_size)" [ "$(window_size)" = 640x480 ]
quit_menu
GAME_ENV=()

printf '%s\n' "volley scores 1.1" "scale 3" >"$SCORES"
start_game -m ./
wait_window
check "a kept scale 3 wins over the fit: the window is $(window_size)" [ "$(window_size)" = 960x720 ]
quit_menu

# --- F11, then a restart opens fullscreen (under a window manager) ---------
start_wm
start_game -m ./
wait_until 20 size_is 960x720 || fail "no 960x720 window (got $(window_size))"
wait_until 20 focus_managed || fail "the managed window did not take the focus"
key F11
wait_until 10 size_is 1920x1080 || fail "F11 did not fill the screen (window $(window_size))"
menu_fills_screen fullscreen "F11 filled the screen"
quit_menu blind
check "fullscreen is kept: $(grep fullscreen "$SCORES")" grep -qx 'fullscreen 1' "$SCORES"
start_game -m ./
wait_until 20 size_is 1920x1080 || fail "the next run did not open fullscreen (window $(window_size))"
menu_fills_screen fullscreen_again "the next run opened fullscreen"
wait_until 20 focus_managed || fail "the fullscreen window did not take the focus"
key F11
wait_until 10 size_is 960x720 || fail "F11 did not give the window back (window $(window_size))"
quit_menu blind
check "the window is kept: $(grep fullscreen "$SCORES")" grep -qx 'fullscreen 0' "$SCORES"
stop_wm
finish
