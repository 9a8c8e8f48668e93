# SPDX-License-Identifier: MIT
# Makes the README's screenshots in docs/ from the shipped data, in a
# private X server, scaled up twice:
#   docs/main_menu.png      the main menu, with the title and its hints
#   docs/help.png           the help screen (F1)
#   docs/options.png        the options screen (o)
#   docs/records.png        the records screen (r), par scores and no bests
#   docs/campaign_menu.png  the campaign menu
#   docs/play.png           a level in play with locked targets
#   docs/result.png         the won screen after that level, with its score
#
# Usage, from anywhere:  bash tests/e2e/make_screenshots.sh [PATH-TO-VOLLEY]
# Without a path it builds build/volley first (as `make build` does).
set -u
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
if [ $# -ge 1 ]; then
    BIN=$1
else
    make -C "$ROOT" build >/dev/null || { echo "FAIL: could not build build/volley"; exit 1; }
    BIN=$ROOT/build/volley
fi
WORK=$(mktemp -d)
source "$HERE/lib.sh" "$BIN" "$WORK"
trap 'cleanup; rm -rf "$WORK"' EXIT
DOCS=$REPO/docs
mkdir -p "$DOCS"
GAME_CWD=$REPO

publish() { # SHOT NAME
    convert "$1" -scale 200% "$DOCS/$2.png" || fail "could not write docs/$2.png"
    pass "docs/$2.png"
}

start_x

# The main menu, then the campaign menu.
start_game -m data/
wait_window 30
wait_screen menu main_menu 30
publish "$SHOT" main_menu
# The front end's screens over it, each left by Escape.
same_as() { [ "$(convert "$1" rgb:- | md5sum)" = "$(convert "$2" rgb:- | md5sum)" ]; }
screen_up() { shot "$1" && ! same_as "$SHOT" "$ART/main_menu.png" && [ "$(lit_count "$SHOT" 300x150+10+40)" -gt 500 ]; }
for pair in F1:help o:options r:records; do
    key "${pair%%:*}"
    wait_until 10 screen_up "${pair#*:}" || fail "${pair%%:*} did not show the ${pair#*:} screen"
    publish "$SHOT" "${pair#*:}"
    key Escape
    wait_screen menu "main_menu_after_${pair#*:}" 10
done
key a
wait_line "0: select campaign"
wait_screen menu campaign_menu 30
publish "$SHOT" campaign_menu
key q
wait_screen menu main_menu_again 30
key Up a
wait_line "2: quit"
expect_exit 0 20

# A level in play: hold fire and sweep the crosshair left, then right,
# along the row of shapes; the shot is taken with the locks still held.
crosshair_x() { [ "$(green_count "$SHOT")" -gt 0 ] || return 1; box_centre_x "$(colour_box "$SHOT" '#00FC00')"; }
crosshair_past() { # DIRECTION LIMIT
    shot sweep || return 1
    local x
    x=$(crosshair_x) || return 1
    if [ "$1" = left ]; then [ "$x" -le "$2" ]; else [ "$x" -ge "$2" ]; fi
}
# Played as a one-level list on the shipped data, so that the won screen
# after it shows the level's score.
echo "../tests/e2e/fixtures/showcase/level_showcase" >"$WORK/list_showcase"
start_game -i data/ "$WORK/list_showcase"
wait_window 30
wait_screen play play_start 30
hold a
hold Left
wait_until 20 crosshair_past left 60 || fail "crosshair did not reach the left end"
release Left
hold Right
wait_until 20 crosshair_past right 215 || fail "crosshair did not reach the right side"
release Right
shot play
check "targets are locked in the picture ($(marker_count "$SHOT") marker pixels)" [ "$(marker_count "$SHOT")" -gt 100 ]
publish "$SHOT" play
release a
# A volley of six or seven reaches the level's goal: its score turns amber.
score_shown() { shot fired && [ "$(colour_count "$SHOT" '#FFC828' 120x18+0+2)" -gt 10 ]; }
wait_until 10 score_shown || fail "the volley's score did not show"
key Escape
scored() { grep -q '^Score [0-9]* / 30$' "$GAME_OUT"; }
wait_until 10 scored || fail "no score line after the level"
SCORED_FPS=$(fps_count)

# The won screen after it, with the level's score and a new best: the check
# mark under the word flies in over its first seconds.
result_ready() { game_alive && [ "$(fps_count)" -ge $((SCORED_FPS + 2)) ]; }
wait_until 30 result_ready || fail "the result level did not play for two seconds"
shot result
check "the result level shows its text" [ "$(lit_count "$SHOT")" -gt 300 ]
publish "$SHOT" result
stop_game
finish
