# SPDX-License-Identifier: MIT
# Bad input from the command line and the data files: missing arguments,
# missing files, malformed level and figure files, an unknown mode, a data
# directory with nothing to offer. Each gives its message and its status and
# never a crash (the binary runs with the sanitizers; the runs that need no
# window use the dummy video driver with the leak checker on).
source "$(dirname "$0")/lib.sh" "$@"

make_data_dir
GAME_CWD=$DATA
BAD=$FIXTURES/bad
HEADLESS=(SDL_VIDEODRIVER=dummy ASAN_OPTIONS=detect_leaks=1 "LSAN_OPTIONS=suppressions=$REPO/tests/lsan.supp")

# expect_run STATUS OUTPUT ARGS...: runs the game to its end without a
# window; its whole standard output must be OUTPUT (byte for byte; an
# empty OUTPUT means it prints nothing), its status STATUS, and its standard
# error free of sanitizer reports.
expect_run() {
    local status=$1 output=$2
    shift 2
    GAME_ENV=("${HEADLESS[@]}")
    start_game "$@"
    wait_exit 30
    GAME_ENV=()
    if ! cmp -s <(printf '%s' "$output") "$GAME_OUT"; then
        echo "expected output:"
        printf '%s' "$output" | cat -A
        echo "got:"
        cat -A "$GAME_OUT"
        fail "volley $* printed something else"
    fi
    if grep -q -E "Sanitizer|runtime error" "$GAME_ERR"; then
        cat "$GAME_ERR"
        fail "volley $*: sanitizer report"
    fi
    check "volley $*: status $status (got $GAME_STATUS), output as expected" [ "$GAME_STATUS" -eq "$status" ]
}

# Missing arguments: the usage line and status 2, before any display.
U="$USAGE_LINE"$'\n'
expect_run 2 "$U" -s
expect_run 2 "$U" -l
expect_run 2 "$U" -lfoo
expect_run 2 "$U" -t ./
expect_run 2 "$U" -i

# Unknown modes: nothing at all, status 0.
expect_run 0 "" -x
expect_run 0 "" -x level_easy
expect_run 0 "" level_easy
expect_run 0 "" ""

# Missing files: the loader's message and status 2.
expect_run 2 $'Failed to open file: nosuchfile\n' -s nosuchfile
expect_run 2 $'Failed to open file: nosuchlevel\n' -l nosuchlevel
expect_run 2 $'Failed to open file: nosuchdir/a\n' -t nosuchdir/ hello
expect_run 2 $'Failed to open file: nosuchdir/a\n' -m nosuchdir/
check "-m nosuchdir/ says the directory does not exist" grep -qxF "volley: the data directory nosuchdir/ does not exist" "$GAME_ERR"
expect_run 2 $'Failed to open file: nosuchdira\n' -m nosuchdir
check "-m nosuchdir says the directory does not exist" grep -qxF "volley: the data directory nosuchdir does not exist" "$GAME_ERR"
expect_run 2 $'Failed to open file: nosuchlist\n' -i ./ nosuchlist
# Without a prefix, "-m" takes the data directory that VOLLEY_DATA_DIR names.
HEADLESS+=(VOLLEY_DATA_DIR=nosuchdir)
expect_run 2 $'Failed to open file: nosuchdir/a\n' -m
unset 'HEADLESS[-1]'

# A directory or a named pipe where a data file should be: each reader
# refuses it as a file that cannot be opened (a directory would read as an
# empty file, a pipe would block the game), and nothing is saved.
mkdir -p "$DATA/adir/a"
rm -f "$DATA/apipe"
mkfifo "$DATA/apipe"
HEADLESS+=("VOLLEY_DATA_HOME=$ART/refused_home")
expect_run 2 $'Failed to open file: adir\n' -l adir
expect_run 2 $'Failed to open file: apipe\n' -l apipe
expect_run 2 $'Failed to open file: adir\n' -s adir
expect_run 2 $'Failed to open file: apipe\n' -s apipe
expect_run 2 $'Failed to open file: adir\n' -i adir
expect_run 2 $'Failed to open file: apipe\n' -i ./ apipe
expect_run 2 $'Failed to open file: adir/a\n' -t adir/ abc
unset 'HEADLESS[-1]'
check "nothing saved by the refused runs" [ ! -e "$ART/refused_home/scores" ]

# Malformed level files that the reader refuses: the message and status 2.
expect_run 2 $'Expected "sprite" found "sprit "\n' -l "$BAD/level_bad_keyword"
expect_run 2 $'Invalid sprite number 5. Should be < 1\n' -l "$BAD/level_bad_sprite"
expect_run 2 $'Invalid sprite visibility 2. Should be 1 or 0\n' -l "$BAD/level_bad_visibility"
expect_run 2 $'Error reading visibility for sprite\n' -l "$BAD/level_truncated"
# Errors the reader gets over: the level plays its half second and ends.
# (The transform message has no line end of its own.)
expect_run 0 $'Failed to open file: nosuchshape\nBad Transform: wobble 1 2 3' -l "$BAD/level_soft_errors"

# Malformed figure files still make a sprite: the view opens, shows what
# the figure holds (nothing, or only its good lines) and ends on a key.
start_x
figure_view() { # FILE STATE OUTPUT
    start_game -s "$BAD/$1"
    wait_window
    wait_fps 1 20
    wait_screen "$2" "$1" 10
    key space
    expect_exit 0 20
    check "-s $1: printed \"${3%$'\n'}\"" cmp -s <(printf '%s' "$3") <(story)
}
figure_view figure_zero_points black $'Number of points <= 0: 0\n'
figure_view figure_negative_lines black $'malloc failed in parse_lines\n'
figure_view figure_garbage black ''
figure_view figure_bad_refs lit ''

# A data directory with the font but no campaign or level: both menus have
# nothing to offer and give way at once; "quit" still ends the game.
EMPTY=$ART/fontonly
mkdir -p "$EMPTY"
cp "$DATA"/[a-z0-9] "$EMPTY/"
GAME_CWD=$EMPTY
start_game -m ./
wait_window
wait_screen menu main_menu 20
key a
wait_line "0: select campaign"
wait_screen menu main_menu_again 20
key Down a
wait_line "1: select level"
wait_screen menu main_menu_third 20
key Up a
wait_line "2: quit"
expect_exit 0 20
expect_story "0: select campaign" "1: select level" "2: quit"
finish
