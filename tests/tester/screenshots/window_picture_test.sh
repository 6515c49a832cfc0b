#!/usr/bin/env bash
# The picture that ./scripts/tester.sh --xvfb writes: the real tester on a
# virtual display of its own, pictured by picture_window.sh. Its settings
# are its own: a manual connection to a port where nothing listens, so that
# it launches no IDE on the shared default ports. The picture is
# the window, not the screen: its width is the window's, its height the
# window's and a title bar, neither the 1024x768 screen's.
#
#   window_picture_test.sh TESTER GRAB-WINDOW WORK-DIR
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
tester="$1" grab="$2" work="$3"
rm -rf "$work"
mkdir -p "$work/config/Ostrel"
printf '[Connection]\nAuto=0\nPort=1\n' >"$work/config/Ostrel/$(basename "$tester").conf"
export XDG_CONFIG_HOME="$work/config"
unset QT_QPA_PLATFORM
output="$("$here/../support/run_on_desktop.sh" "$here/picture_window.sh" "$tester" "$grab" "$work/window.png" 3)"
echo "$output"
read -r _ ww wh _ pw ph _ <<<"$(echo "$output" | sed -n 's/^window \([0-9]*\)x\([0-9]*\) picture \([0-9]*\)x\([0-9]*\) title.*/x \1 \2 x \3 \4 x/p')"
fail() { echo "window_picture_test: $*" >&2; exit 1; }
[ -n "${ww:-}" ] || fail "no picture size in: $output"
[ "$pw" -eq "$ww" ] || fail "picture width $pw is not the window's $ww"
[ "$ph" -gt "$wh" ] && [ "$ph" -lt $((wh + 60)) ] || fail "picture height $ph is not the window's $wh and a title bar"
[ "$ww" -ne 1024 ] && [ "$wh" -ne 768 ] && [ "$ww" -gt "$wh" ] || fail "the window ${ww}x${wh} looks like the screen"
echo "$output" | grep -q 'title RAKO Tester V' || fail "the title is not the tester's"
# The PNG's own header holds the same size (width and height at bytes 16 to 23).
size="$(od -An -tu1 -j16 -N8 "$work/window.png" | tr -s ' ')"
read -r a b c d e f g h <<<"$size"
[ $((a << 24 | b << 16 | c << 8 | d)) -eq "$pw" ] && [ $((e << 24 | f << 16 | g << 8 | h)) -eq "$ph" ] || fail "the PNG is not ${pw}x${ph}"
