# SPDX-License-Identifier: MIT
# Whole-number scaling in fullscreen: with VOLLEY_WHOLE_SCALE=1, on a screen
# that is no whole multiple of 320 x 240, the menu is drawn exactly as in a
# window of the largest whole scale that fits, centred; without it the
# library stretches it by a fraction. F11 out and back keeps it.
source "$(dirname "$0")/lib.sh" "$@"

make_data_dir
GAME_CWD=$DATA
SCORES=$VOLLEY_DATA_HOME/scores
mkdir -p "$VOLLEY_DATA_HOME"
unset SDL12COMPAT_WINDOW_SCALING SDL_RENDER_DRIVER VOLLEY_WHOLE_SCALE

quit_menu() {
    key Up a
    expect_exit 0 20
}
# The lit box WxH+X+Y of the menu at rest, in $BOX; screenshot NAME.png.
menu_box() {
    wait_screen menu "$1" 20
    BOX=$(lit_box "$SHOT")
}
# shift_box BOX DX DY: the box moved by DX, DY.
shift_box() {
    local g=$1 size x y
    size=${g%%+*}
    x=${g#*+}
    x=${x%%+*}
    y=${g##*+}
    echo "$size+$((x + $2))+$((y + $3))"
}
said_once() {
    [ "$(grep -c VOLLEY_WHOLE_SCALE "$GAME_ERR")" = 1 ] &&
        grep -qx 'volley: VOLLEY_WHOLE_SCALE: fullscreen is scaled by whole numbers only' "$GAME_ERR"
}
# A run of the menu, fullscreen when kept so, until its box is taken.
menu_run() {
    local name=$1 size=$2 fullscreen=$3
    printf '%s\n' "volley scores 1.1" "fullscreen $fullscreen" >"$SCORES"
    start_game -m ./
    wait_until 20 size_is "$size" || fail "$name: no $size window (got $(window_size))"
    wait_until 20 focus_managed || fail "$name: the window did not take the focus"
    menu_box "$name"
}

# screen, its whole scale, and whether the library's own fit is a fraction
for row in "960x544 2 stretched" "720x720 2 stretched" "1280x720 3 whole"; do
    read -r screen n fit <<<"$row"
    sw=${screen%x*}
    sh=${screen#*x}
    # The window's own scale when not fullscreen: the fit to 90% of the screen.
    win=$(((sw * 9 / 3200) < (sh * 9 / 2400) ? sw * 9 / 3200 : sh * 9 / 2400))
    X_SCREEN=$screen start_x
    start_wm

    GAME_ENV=(SDL12COMPAT_WINDOW_SCALING="$n")
    menu_run "window_${n}x_$screen" "$((320 * n))x$((240 * n))" 0
    window=$BOX
    window_shot=$SHOT
    quit_menu

    GAME_ENV=(VOLLEY_WHOLE_SCALE=1)
    menu_run "whole_$screen" "$screen" 1
    want=$(shift_box "$window" $(((sw - 320 * n) / 2)) $(((sh - 240 * n) / 2)))
    check "$screen, whole scale: the menu's text is $BOX, as in the ${n}x window centred ($want)" [ "$BOX" = "$want" ]
    # Pixel for pixel the window's picture (as much of it as the screen
    # showed beside the window's frame), at the centred place.
    x=$(((sw - 320 * n) / 2))
    y=$(((sh - 240 * n) / 2))
    convert "$SHOT" -crop "$(identify -format '%wx%h' "$window_shot")+$x+$y" +repage "$ART/centre_$screen.png"
    differ=$(compare -metric AE "$ART/centre_$screen.png" "$window_shot" null: 2>&1)
    check "$screen, whole scale: $differ pixels differ from the ${n}x window's" [ "$differ" = 0 ]
    # Out to the window and back: the library sets its mode again.
    key F11
    wait_until 10 size_is "$((320 * win))x$((240 * win))" || fail "F11 did not give the window back ($(window_size))"
    key F11
    wait_until 10 size_is "$screen" || fail "F11 did not fill the screen again ($(window_size))"
    menu_box "whole_again_$screen"
    check "$screen, after F11 twice: still $BOX" [ "$BOX" = "$want" ]
    quit_menu
    check "it said so once, on standard error: $(cat "$GAME_ERR")" said_once

    GAME_ENV=()
    menu_run "library_$screen" "$screen" 1
    if [ "$fit" = stretched ]; then
        check "$screen, the library's own fit: stretched to $BOX, not $want" [ "${BOX%%+*}" != "${want%%+*}" ]
    else
        check "$screen, the library's own fit is whole already: $BOX" [ "$BOX" = "$want" ]
    fi
    quit_menu
    stop_x
done

# A value that is not 0 or 1 is named, and the game plays on as before.
X_SCREEN=640x480 start_x
GAME_ENV=(VOLLEY_WHOLE_SCALE=yes)
printf '%s\n' "volley scores 1.1" >"$SCORES"
start_game -m ./
wait_window
wait_screen menu bad_value 20
check "a bad value is named: $(cat "$GAME_ERR")" grep -q 'VOLLEY_WHOLE_SCALE: is 1 (on) or 0 (off)' "$GAME_ERR"
quit_menu
stop_x
finish
