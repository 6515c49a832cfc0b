#!/usr/bin/env bash
# Runs a command on a virtual X display of its own (Xvfb picks a free number)
# with a D-Bus session bus of its own, so its accessibility bus is its own
# too: tests that show real windows and read them as a screen reader does run
# side by side without sharing a display or a bus.
#
#   run_on_desktop.sh <command> [arguments...]
set -euo pipefail

work="$(mktemp -d)"
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT

# Xvfb writes its display number once it accepts clients.
for _ in $(seq 200); do
  [ -s "$work/display" ] && break
  if ! kill -0 "$xvfb" 2>/dev/null; then
    echo "run_on_desktop.sh: Xvfb did not start:" >&2
    cat "$work/xvfb.log" >&2
    exit 1
  fi
  sleep 0.05
done
if [ ! -s "$work/display" ]; then
  echo "run_on_desktop.sh: Xvfb gave no display within 10 s" >&2
  exit 1
fi
export DISPLAY=":$(head -n 1 "$work/display")"
dbus-run-session -- "$@"
