#!/bin/bash
# SPDX-License-Identifier: MIT
# Every game an end-to-end script starts carries VOLLEY_E2E_RUN=ARTIFACTS/TEST
# in its environment; once the scripts are done, no such game of this run's
# artifacts folder may remain. Games of another checkout's suite running
# beside this one carry another folder and are not ours to count.
# usage: no_game_left.sh ARTIFACTS-DIR
if [ $# -ne 1 ]; then
    echo "usage: bash $0 ARTIFACTS-DIR"
    exit 2
fi
root=$(realpath -m "$1")
left=
for env in /proc/[0-9]*/environ; do
    pid=${env#/proc/}
    pid=${pid%/environ}
    if tr '\0' '\n' 2>/dev/null <"$env" | grep -q -F -- "VOLLEY_E2E_RUN=$root/"; then
        # The mark must name a test folder right under our root, not a
        # folder that merely starts with the same letters.
        mark=$(tr '\0' '\n' 2>/dev/null <"$env" | grep -m1 '^VOLLEY_E2E_RUN=')
        rest=${mark#VOLLEY_E2E_RUN="$root"/}
        case $rest in
            */* | "") continue ;;
        esac
        left="$left $pid($(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null))"
    fi
done
if [ -n "$left" ]; then
    echo "FAIL: games of the end-to-end scripts still running:$left"
    exit 1
fi
echo "ok: no game of the end-to-end scripts is running"
