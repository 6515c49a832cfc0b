#!/usr/bin/env bash
# Builds what is missing and opens RAKO Tester.
#
#   ./scripts/tester.sh                   the tester on this display
#   ./scripts/tester.sh --xvfb [FILE]     on a virtual display (Xvfb); writes
#                                         a picture of its window (title drawn
#                                         above it) after a few seconds to
#                                         FILE (rako-tester.png), then closes it
#   ./scripts/tester.sh --screenshots DIR one PNG per tab page, the tester
#                                         connected to the simulated IDE, on
#                                         a virtual display; settings in a
#                                         temporary folder
#
# The tester itself uses the user's own settings; on a first start it
# launches the simulated IDE installed beside it.
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/default
bin="$build/bin"
xvfb_screen="1600x1000x24"
xvfb_seconds=6

usage() {
  sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//' >&2
  exit 2
}

# Configures on first use, then builds only the given targets.
build_targets() {
  [ -f "$build/CMakeCache.txt" ] || cmake --preset default >/dev/null
  cmake --build --preset default -j8 --target "$@" >/dev/null
}

have_display() { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; }

need_xvfb() {
  if ! command -v xvfb-run >/dev/null; then
    echo "tester.sh: xvfb-run is missing (Debian package xvfb; ./scripts/deps.sh installs it)" >&2
    exit 1
  fi
}

mode="${1:-}"
case "$mode" in
  "")
    if ! have_display; then
      echo "tester.sh: no display (neither DISPLAY nor WAYLAND_DISPLAY is set)." >&2
      echo "  ./scripts/tester.sh --xvfb [FILE]      runs it on a virtual display and writes a screenshot" >&2
      echo "  ./scripts/tester.sh --screenshots DIR  writes a picture of each tab page" >&2
      exit 1
    fi
    build_targets rako_tester rako_sim
    exec "$bin/rako-tester"
    ;;
  --xvfb)
    [ $# -le 2 ] || usage
    shot="$(realpath -m "${2:-rako-tester.png}")"
    need_xvfb
    build_targets rako_tester rako_sim rako_grab_window
    xvfb-run -a -s "-screen 0 $xvfb_screen" \
      tests/tester/screenshots/picture_window.sh "$bin/rako-tester" "$bin/rako-grab-window" "$shot" "$xvfb_seconds"
    echo "$shot"
    ;;
  --screenshots)
    [ $# -eq 2 ] || usage
    need_xvfb
    build_targets rako_tester_screenshots rako_sim
    xvfb-run -a -s "-screen 0 $xvfb_screen" "$bin/rako-tester-screenshots" "$2"
    ;;
  *)
    usage
    ;;
esac
