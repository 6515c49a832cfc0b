#!/usr/bin/env bash
# On the current X display: starts RAKO Tester, writes a picture of its
# window (its own grab, with the title drawn above it) once it has had time
# to connect, then ends it.
#
#   picture_window.sh TESTER GRAB-WINDOW FILE [SECONDS]
#
# Prints what rako-grab-window prints; exits non-zero when the grab fails.
set -euo pipefail
tester="$1" grab="$2" file="$3" seconds="${4:-6}"

"$tester" &
pid=$!
sleep "$seconds"
status=0
"$grab" "RAKO Tester" "$file" || status=$?
kill "$pid" 2>/dev/null || true
wait "$pid" 2>/dev/null || true
exit "$status"
