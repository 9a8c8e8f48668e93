# SPDX-License-Identifier: MIT
# Installed and run from anywhere: cmake --install into a temporary prefix;
# the installed desktop entry, AppStream metadata, manual page and icons pass
# their checks; from an unrelated working directory and with no data prefix,
# the installed game plays shipped levels to their end and the desktop
# entry's command opens the menu on the installed data, and the installed par
# runs verify. Also: the data
# directory that VOLLEY_DATA_DIR names, a level list played from a data
# directory that is not the working directory (named without its slash),
# and the build tree's data/ for the program in its build tree.
source "$(dirname "$0")/lib.sh" "$@"

BUILD=$(dirname "$VOLLEY")
BUILD_VOLLEY=$VOLLEY
PREFIX=$ART/root/usr
ELSEWHERE=$ART/elsewhere
mkdir -p "$ELSEWHERE"
GAME_CWD=$ELSEWHERE
# Headless runs with no data directory from the environment.
HEADLESS=(-u VOLLEY_DATA_DIR SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy)

cmake --install "$BUILD" --prefix "$PREFIX" >"$ART/install.log" 2>&1 || {
    cat "$ART/install.log"
    fail "cmake --install $BUILD --prefix $PREFIX"
}
pass "installed into $PREFIX"

APP_ID=$(sed -n 's/^VOLLEY_APP_ID:STRING=//p' "$BUILD/CMakeCache.txt")
DATA=$PREFIX/share/games/volley
DESKTOP=$PREFIX/share/applications/$APP_ID.desktop
METAINFO=$PREFIX/share/metainfo/$APP_ID.metainfo.xml
MAN=$PREFIX/share/man/man6/volley.6.gz
for f in "$PREFIX/games/volley" "$DATA/a" "$DATA/9" "$DATA/shapes/drone" "$DATA/level_1_scouts" \
    "$DATA/campaign_tour" "$DATA/sucess" "$DATA/failure" "$DESKTOP" "$METAINFO" "$MAN" \
    "$PREFIX/share/doc/volley/copyright" "$PREFIX/share/icons/hicolor/scalable/apps/volley.svg"; do
    [ -f "$f" ] || fail "not installed: $f"
done
pass "program, data, desktop entry, metadata, manual page and icon in place"
[ -x "$PREFIX/games/volley" ] || fail "the installed program is not executable"
for n in 16 24 32 48 64 128 256; do
    png=$PREFIX/share/icons/hicolor/${n}x$n/apps/volley.png
    [ "$(identify -format '%wx%h' "$png" 2>/dev/null)" = "${n}x$n" ] || fail "icon $png is not $n x $n"
done
pass "PNG icons at 16 to 256 pixels, each of its size"

# The validators of the desktop's own tools.
check "desktop-file-validate $APP_ID.desktop" desktop-file-validate "$DESKTOP"
appstreamcli validate --no-net "$METAINFO" >"$ART/appstream.log" 2>&1 || {
    cat "$ART/appstream.log"
    fail "appstreamcli validate $APP_ID.metainfo.xml"
}
pass "appstreamcli validate $APP_ID.metainfo.xml"
warnings=$(zcat "$MAN" | groff -ww -man -Tutf8 -z 2>&1)
[ -z "$warnings" ] || fail "groff -ww on volley.6: $warnings"
MANWIDTH=80 man --warnings=w -l "$MAN" >"$ART/volley.6.txt" 2>"$ART/man.log"
[ -s "$ART/man.log" ] && { cat "$ART/man.log"; fail "man -l volley.6 warned"; }
pass "man -l renders volley.6 without warnings"
# Every switch of the program's usage line has its place in the page.
for sw in $(grep -o -- '-[a-z]' <<<"${USAGE_LINE#usage: volley}"); do
    grep -q -- "^ *$sw" "$ART/volley.6.txt" || fail "volley.6 does not describe $sw"
done
pass "volley.6 describes every switch of the usage line"

# The installed program from an unrelated directory, no prefix given: its
# data directory is found beside it (nothing was installed where the build
# was configured to install).
VOLLEY=$PREFIX/games/volley
GAME_ENV=("${HEADLESS[@]}")
start_game -l "$DATA/sucess"
expect_exit 0 30
expect_story
[ "$(fps_count)" -ge 2 ] || fail "the level did not run its four seconds"
pass "a shipped level played to its end from $ELSEWHERE, every sprite file found"
if grep -q "Sound off\|sound file" "$GAME_ERR"; then
    cat "$GAME_ERR"
    fail "the installed sounds were not found"
fi
pass "the installed sounds were found and opened"

# The par runs are installed with the data, and each plays back from here:
# its recorded level path is not found, so the installed level is.
PARS=("$DATA"/par/level_*.replay)
check "a par run is installed for every installed level" \
    [ "${#PARS[@]}" -eq "$(find "$DATA" -maxdepth 1 -name 'level_*' | wc -l)" ]
start_game -v "${PARS[@]}"
expect_exit 0 300
[ "$(story | grep -c ': OK$')" -eq "${#PARS[@]}" ] || { story; fail "an installed par run does not verify"; }
pass "the ${#PARS[@]} installed par runs verify from $ELSEWHERE"

printf 'failure\n' >"$ELSEWHERE/list"
start_game -i list
expect_exit 0 40
expect_story "Level 0: $DATA/failure" "Score 0 / 0"

# The desktop entry's command, in a window: the menu shows the installed
# font, and choosing quit ends the game.
EXEC=$(sed -n 's/^Exec=//p' "$DESKTOP")
check "the desktop entry starts the installed menu mode (Exec=$EXEC)" [ "$EXEC" = "$PREFIX/games/volley -m" ]
start_x
GAME_ENV=(-u VOLLEY_DATA_DIR)
read -r -a command <<<"$EXEC"
VOLLEY=${command[0]}
start_game "${command[@]:1}"
wait_window
wait_screen menu main_menu 30
key Up a
wait_line "2: quit"
expect_exit 0 20
expect_story "2: quit"

# VOLLEY_DATA_DIR before everything else: a data directory of short test
# levels, with the level list in it and not in the working directory.
make_data_dir
printf 'level_short\n' >"$DATA/short"
GAME_ENV=(SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy "VOLLEY_DATA_DIR=$DATA")
start_game -i short
expect_exit 0 30
expect_story "Level 0: $DATA/level_short" "Score 0 / 0"

# The same data directory named on the command line without its slash, from
# elsewhere: its levels and their sprite files ("box") are found in it.
printf 'level_short\n' >"$ELSEWHERE/short"
GAME_ENV=("${HEADLESS[@]}")
start_game -i "$DATA" short
expect_exit 0 30
expect_story "Level 0: $DATA/level_short" "Score 0 / 0"

# The program in its build tree takes the repository's data/.
VOLLEY=$BUILD_VOLLEY
printf 'level_not_there\n' >"$ELSEWHERE/none"
start_game -i none
expect_exit 0 30
expect_story "Level 0: $REPO/data/level_not_there" "Failed to open file: $REPO/data/level_not_there"
finish
