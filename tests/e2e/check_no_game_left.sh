#!/bin/bash
# SPDX-License-Identifier: MIT
# no_game_left.sh judges only the games of the artifacts folder it is given:
# games of another checkout's suite (another folder, one that merely starts
# with the same letters, or one deeper than a test folder) are not counted,
# and a game of its own run is. Stand-ins are sleeps carrying the mark.
set -u
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
pids=()
cleanup() {
    for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
    wait 2>/dev/null
    rm -rf "$tmp"
}
trap cleanup EXIT
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# A sleep carrying the mark; returns once it runs with that environment.
marked_sleep() {
    VOLLEY_E2E_RUN=$1 sleep 120 &
    local pid=$!
    pids+=("$pid")
    for _ in $(seq 200); do
        tr '\0' '\n' <"/proc/$pid/environ" 2>/dev/null | grep -q -F -x "VOLLEY_E2E_RUN=$1" && break
        sleep 0.01
    done
    last=$pid
}

mine=$tmp/artifacts
marked_sleep "$tmp/other/artifacts/test_menu"
marked_sleep "${mine}2/test_menu"
marked_sleep "$mine/test_menu/deeper"
out=$(bash "$here/no_game_left.sh" "$mine")
status=$?
[ $status -eq 0 ] || fail "other suites' games counted (status $status): $out"

marked_sleep "$mine/test_menu"
ours=$last
out=$(bash "$here/no_game_left.sh" "$mine")
status=$?
[ $status -eq 1 ] || fail "our own game not counted (status $status): $out"
case $out in
    *" $ours("*) ;;
    *) fail "the game left is not named: $out" ;;
esac
case $out in
    *"$tmp/other"* | *"${mine}2"*) fail "another suite's game named: $out" ;;
esac

kill "$ours"
wait "$ours" 2>/dev/null
out=$(bash "$here/no_game_left.sh" "$mine")
[ $? -eq 0 ] || fail "a game gone is still counted: $out"

[ $failures -eq 0 ] && echo "ok: no_game_left counts its own run's games only"
exit $((failures > 0))
