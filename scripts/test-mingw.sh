#!/usr/bin/env bash
# Cross-builds RAKO.dll, the tests and the test IDE for 64-bit Windows with
# mingw-w64 and runs the tests under Wine. Installs what is missing first.
# Arguments are passed on to ctest.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
build="$root/build/mingw"

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

wine_loader() {
  if [ -x /usr/lib/wine/wine64 ]; then echo /usr/lib/wine/wine64; else command -v wine64 || command -v wine; fi
}

missing=()
command -v cmake >/dev/null || missing+=(cmake)
command -v x86_64-w64-mingw32-g++-posix >/dev/null || missing+=(g++-mingw-w64-x86-64-posix)
command -v x86_64-w64-mingw32-objdump >/dev/null || missing+=(binutils-mingw-w64-x86-64)
[ -f /usr/src/googletest/CMakeLists.txt ] || missing+=(googletest)
{ wine_loader >/dev/null && command -v wineserver >/dev/null; } || missing+=(wine64 wine)
if [ ${#missing[@]} -gt 0 ]; then
  as_root apt-get update
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi

cmake --preset mingw
cmake --build --preset mingw -j "$(nproc)"

# The same private prefix and settings that ctest's emulator uses: no
# display (console programs need none), no debug channels.
export WINEPREFIX="$build/wineprefix" WINEDEBUG=-all DISPLAY=
wine="$(wine_loader)"
# One Wine server and its service programs for the whole run, started here
# with their output in a file: the first test program would otherwise start
# them, and they would hold that test's output pipe open until they exit.
mkdir -p "$WINEPREFIX"
wineserver -p >"$build/wineboot.log" 2>&1 </dev/null
trap 'wineserver -k 2>/dev/null || true' EXIT
# First run: create the prefix (skipping the .NET and HTML runtimes, which
# would be downloaded); later runs: just start the services.
WINEDLLOVERRIDES="mscoree,mshtml=" "$wine" wineboot --init >>"$build/wineboot.log" 2>&1 </dev/null

# A program that Wine fails to start under load (seen as a test that fails
# at once with no output at all) gets one more run; a test that fails every
# time still fails. The same tests run without Wine in the other stages.
ctest --preset mingw --repeat until-pass:2 "$@"
