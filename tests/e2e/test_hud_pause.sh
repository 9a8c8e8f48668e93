# SPDX-License-Identifier: MIT
# The player's screen in a real window: the heads-up display (score against
# the required score, time left, the volley's score), Space firing, pause
# with p and through the loss of focus (a paused level ends that much later),
# and F11 switching to fullscreen and back under a window manager.
source "$(dirname "$0")/lib.sh" "$@"

make_data_dir
cp "$FIXTURES"/hud/* "$DATA/"
GAME_CWD=$DATA
start_x

# The display's colours: plain text light blue, the reached goal amber.
amber_count() { colour_count "$1" '#FFC828' "${2:-}"; }
plain_count() { colour_count "$1" '#6EAAFF' "${2:-}"; }
SCORE_AREA=120x18+0+2
TIME_AREA=50x18+270+2
CENTRE_BAND=320x46+0+100

markers_at_most() { shot "$1" && [ "$(marker_count "$SHOT")" -le "$2" ]; }
goal_shown() { shot "$1" && [ "$(amber_count "$SHOT" "$SCORE_AREA")" -gt 10 ]; }
paused_shown() { shot "$1" && [ "$(amber_count "$SHOT" "$CENTRE_BAND")" -gt 50 ]; }
crop_sum() { convert "$1" -crop "$2" +repage rgb:- | md5sum; }

# --- The display in play, and Space fires ---------------------------------
start_game -l level_goal
wait_window
wait_screen play hud_start 20
check "the score and the required score are shown top left ($(plain_count "$SHOT" "$SCORE_AREA") pixels)" \
    [ "$(plain_count "$SHOT" "$SCORE_AREA")" -gt 20 ]
check "the score is short of the goal: nothing amber yet" [ "$(amber_count "$SHOT" "$SCORE_AREA")" -eq 0 ]
check "the seconds left are shown top right" [ "$(plain_count "$SHOT" "$TIME_AREA")" -gt 10 ]
time_before=$(crop_sum "$SHOT" "$TIME_AREA")
# The seconds are counted in frames: a loaded machine that gives the game
# fewer frames a second takes longer to change them, so the test waits for
# the change rather than for two seconds.
time_changed() { shot hud_later && [ "$(crop_sum "$SHOT" "$TIME_AREA")" != "$time_before" ]; }
wait_until 20 time_changed || fail "the seconds left did not change in 20 s"
pass "the seconds left count down"

hold space
wait_screen marker hud_locked 10
check "holding Space locked the box in the centre" [ "$(marker_count "$SHOT" 100x100+110+70)" -gt 20 ]
release space
wait_until 10 goal_shown hud_fired || fail "the score did not reach the goal after the volley"
pass "letting go of Space fired: the score reached the goal and turned amber (hud_fired.png)"
check "the volley's score rises from the crosshair ($(amber_count "$SHOT" 120x60+100+40) amber pixels)" \
    [ "$(amber_count "$SHOT" 120x60+100+40)" -gt 5 ]
key Escape
expect_exit 0 20

# --- Pause with p: the level ends as much later as it was paused ---------
start_game -l level_timed
wait_window
wait_screen play timed_start 20
key p
t_pause=$(now_ms)
wait_until 5 paused_shown paused || fail "p did not show the pause"
pass "p paused the level: PAUSED over the dimmed picture (paused.png)"
fps_at_pause=$(fps_count)
sleep $((3 * SLOW))
check "the three-second level is still running after three seconds of pause" game_alive
check "no frame-rate lines while paused" [ "$(fps_count)" -le $((fps_at_pause + 1)) ]
key p
paused_ms=$(($(now_ms) - t_pause))
wait_exit 30
check "volley ended with status 0 (got $GAME_STATUS)" [ "$GAME_STATUS" -eq 0 ]
check "the level took its 3 s plus the ${paused_ms} ms of pause (${GAME_MS} ms)" \
    [ "$GAME_MS" -ge $((3000 + paused_ms - 250)) ]

# --- Losing the focus pauses; getting it back does not go on -------------
start_game -l level_timed
wait_window
wait_screen play focus_start 20
xclock -geometry 100x100+500+300 >/dev/null 2>&1 &
CLOCK_PID=$!
clock_window() { CLOCK=$(xdotool search --name '^xclock$' 2>/dev/null | head -1); [ -n "$CLOCK" ]; }
wait_until 10 clock_window || fail "no second window to focus"
xdotool windowfocus --sync "$CLOCK"
t_pause=$(now_ms)
wait_until 5 paused_shown focus_lost || fail "losing the focus did not pause the level"
pass "focus on another window paused the level (focus_lost.png)"
sleep $((3 * SLOW))
check "still running while the focus is elsewhere" game_alive
wait_window
sleep 1
shot focus_back
check "getting the focus back keeps the pause" [ "$(amber_count "$SHOT" "$CENTRE_BAND")" -gt 50 ]
check "and the level does not end on its own" game_alive
key p
paused_ms=$(($(now_ms) - t_pause))
wait_exit 30
check "the level took its 3 s plus the ${paused_ms} ms of pause (${GAME_MS} ms)" \
    [ "$GAME_MS" -ge $((3000 + paused_ms - 250)) ]
kill "$CLOCK_PID" 2>/dev/null
wait "$CLOCK_PID" 2>/dev/null

# --- F11: fullscreen and back, under a window manager ---------------------
start_wm
GAME_ENV=(SDL12COMPAT_WINDOW_SCALING=1)
start_game -m ./
wait_until 20 size_is 320x240 || fail "no 320x240 window (got $(window_size))"
wait_until 20 focus_managed || fail "the managed window did not take the focus"
key F11
wait_until 10 size_is 640x480 || fail "F11 did not fill the screen (window $(window_size))"
import -window root "$ART/fullscreen.png"
check "F11 filled the 640x480 screen, the menu scaled up ($(lit_count "$ART/fullscreen.png") lit pixels)" \
    [ "$(lit_count "$ART/fullscreen.png")" -gt 600 ]
key F11
wait_until 10 size_is 320x240 || fail "F11 again did not give the window back (window $(window_size))"
pass "F11 again restored the 320x240 window"
key alt+Return
wait_until 10 size_is 640x480 || fail "Alt+Enter did not fill the screen"
key alt+Return
wait_until 10 size_is 320x240 || fail "Alt+Enter again did not give the window back"
pass "Alt+Enter switched to fullscreen and back"
stop_game
stop_wm
finish
