#!/bin/bash
# SPDX-License-Identifier: MIT
# Every game an end-to-end script starts carries VOLLEY_E2E_RUN in its
# environment; once the scripts are done, no such process may remain.
left=
for env in /proc/[0-9]*/environ; do
    pid=${env#/proc/}
    pid=${pid%/environ}
    if tr '\0' '\n' 2>/dev/null <"$env" | grep -q '^VOLLEY_E2E_RUN='; then
        left="$left $pid($(tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null))"
    fi
done
if [ -n "$left" ]; then
    echo "FAIL: games of the end-to-end scripts still running:$left"
    exit 1
fi
echo "ok: no game of the end-to-end scripts is running"
