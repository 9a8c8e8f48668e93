# SPDX-License-Identifier: MIT
# Every mode once under valgrind memcheck: no invalid read or write, no use
# of uninitialised memory and no definite leak, apart from the library
# internals listed (and explained) in tests/valgrind.supp.
#
# Valgrind cannot run the sanitized binary that ctest hands over, so this
# test builds a plain one (-O1 -g) next to the artifacts directory, in
# <artifacts>/../valgrind-build, reusing it on later runs. VOLLEY_PLAIN may
# name an already built plain binary instead.
#
# The runs that need keys use a real window under Xvfb; the others use the
# dummy video driver.
source "$(dirname "$0")/lib.sh" "$@"

command -v valgrind >/dev/null || fail "valgrind is not installed"
if [ -n "${VOLLEY_PLAIN:-}" ]; then
    PLAIN=$(realpath "$VOLLEY_PLAIN")
else
    VG_BUILD=$(realpath -m "$2/../valgrind-build")
    t0=$(now_ms)
    cmake -S "$REPO" -B "$VG_BUILD" -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g" \
        -DVOLLEY_SANITIZE=OFF -DVOLLEY_WERROR=OFF -DVOLLEY_TESTS=OFF -DVOLLEY_BENCH=OFF >"$ART/build.log" 2>&1 &&
        cmake --build "$VG_BUILD" --target volley -j "$(nproc)" >>"$ART/build.log" 2>&1 ||
        { tail -30 "$ART/build.log"; fail "could not build the plain binary"; }
    PLAIN=$VG_BUILD/volley
    echo "plain binary built in $(($(now_ms) - t0)) ms"
fi
VOLLEY=$PLAIN

VG_RUN=0
# Valgrind's own exit status for a run with errors or definite leaks.
VG_ERROR=99
vg_start() {
    VG_RUN=$((VG_RUN + 1))
    VG_LOG=$ART/valgrind$VG_RUN.log
    GAME_WRAP=(valgrind --error-exitcode=$VG_ERROR --leak-check=full --show-leak-kinds=definite
        --errors-for-leak-kinds=definite --keep-debuginfo=yes --num-callers=40 --child-silent-after-fork=yes
        --suppressions="$REPO/tests/valgrind.supp" --gen-suppressions=all -v --log-file="$VG_LOG")
    start_game "$@"
    GAME_WRAP=()
}

# vg_end STATUS [SECONDS]: the run ends with the game's status, memcheck
# found nothing.
vg_end() {
    local status=$1 args
    args=$(cat "$ART/run$GAME_RUNS.cmd")
    wait_exit "${2:-120}"
    local summary
    summary=$(grep -E "ERROR SUMMARY" "$VG_LOG" | tail -1 | sed 's/^==[0-9]*== //')
    if [ "$GAME_STATUS" -eq $VG_ERROR ] || ! grep -q "ERROR SUMMARY: 0 errors" "$VG_LOG"; then
        grep -E -A30 "Invalid|uninitialised|Conditional jump|definitely lost in" "$VG_LOG" | head -120
        fail "$args: memcheck reports errors ($summary); see $VG_LOG"
    fi
    check "$args under valgrind: status $status (got $GAME_STATUS), $summary" [ "$GAME_STATUS" -eq "$status" ]
    echo "  suppressed: $(grep -o 'used_suppression: *[0-9]* [a-z0-9-]*' "$VG_LOG" | awk '{print $3}' | sort -u | tr '\n' ' ')"
}

make_data_dir
GAME_CWD=$DATA

# No window needed.
GAME_ENV=(SDL_VIDEODRIVER=dummy)
vg_start -l level_short
vg_end 0
vg_start -i ./ campaign_alpha
vg_end 0
expect_story "Level 0: ./level_gone" "Failed to open file: ./level_gone" "Level 1: ./level_easy" "Score 0 / 0"
vg_start -l "$FIXTURES/bad/level_bad_sprite"
vg_end 2
vg_start -l "$FIXTURES/bad/level_soft_errors"
vg_end 0
vg_start -s nosuchfile
vg_end 2
vg_start -t ./
vg_end 2
GAME_ENV=()

# In a window, ended by keys. Under valgrind the game starts slowly (the
# font and the explosions are rendered at load), hence the longer waits.
start_x
vg_start
wait_window 120
wait_screen play demo 60
key Escape
vg_end 0

vg_start -c
wait_window 120
wait_screen lit cubes 60
key q
vg_end 0

vg_start -s box
wait_window 120
wait_screen lit sprite 60
key space
vg_end 0

vg_start -t ./ "volley 42"
wait_window 120
wait_screen lit text 60
key space
vg_end 0

# The menus, the level menu, a won single level and its result level.
vg_start -m ./
wait_window 120
wait_screen menu main_menu 60
key Down a
wait_line "1: select level" 1 60
wait_screen menu level_menu 60
key Up a
wait_line "Score 0 / 0" 1 120
wait_screen menu main_menu_again 60
key Up a
vg_end 0
expect_story "1: select level" "Selected level: ./level_short" "Score 0 / 0" "2: quit"

# A campaign: won, next level, lost, the try-again menu, quit.
vg_start -i ./ campaign_duo
wait_window 120
wait_line "Score 0 / 0" 1 120
wait_screen menu next_menu 60
key a
wait_line "Score 0 / 999" 1 120
wait_screen menu retry_menu 60
key Down a
vg_end 0
expect_story "Level 0: ./level_easy" "Score 0 / 0" "0: next level" "Level 1: ./level_hard" "Score 0 / 999" "1: quit"
finish
