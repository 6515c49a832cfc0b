#!/usr/bin/env bash
# Writes tester-project.png (the Project page, a build running) and
# tester-debug.png (the Debug page, a breakpoint hit) into DIR: the pages'
# session test against the simulated IDE, run on a virtual X display of its
# own. The test program must be built (cmake --build --preset default).
#
#   scripts/tester-tabs-screenshots.sh DIR [BUILD_DIR]
set -euo pipefail

if [ $# -lt 1 ]; then
  echo "usage: $0 DIR [BUILD_DIR]" >&2
  exit 2
fi
root="$(cd "$(dirname "$0")/.." && pwd)"
mkdir -p "$1"
out="$(cd "$1" && pwd)"
build="${2:-$root/build/default}"
session="$build/tests/tester/tabs/tabs_session_test"
if [ ! -x "$session" ]; then
  echo "$0: $session is missing; build the tester first" >&2
  exit 1
fi
RAKO_TESTER_SCREENSHOT_DIR="$out" QT_QPA_PLATFORM=xcb \
  "$root/tests/tester/support/run_on_desktop.sh" "$session" projectAndDebugSession >/dev/null
for shot in tester-project.png tester-debug.png; do
  [ -s "$out/$shot" ] || { echo "$0: $shot was not written" >&2; exit 1; }
  echo "$out/$shot"
done
