#!/usr/bin/env bash
# Every test, as CI runs it: installs what is missing, then for each stage
# builds and runs the suite. Exits non-zero when anything fails to build or
# any test fails.
#
# Stages (RAKO_TEST_STAGES selects, default all, in this order):
#   default  the whole suite, RelWithDebInfo
#   asan     the whole suite under AddressSanitizer + UndefinedBehaviorSanitizer
#            (LeakSanitizer included: the end-to-end sessions are leak-checked)
#   tsan     the whole suite under ThreadSanitizer
#   mingw    RAKO.dll and the tests cross-built for Windows, run under Wine
#   fuzz     each fuzz target for RAKO_FUZZ_SECONDS (default 60)
#   soak     the soak test for RAKO_SOAK_SECONDS (default 60)
set -euo pipefail
cd "$(dirname "$0")/.."

stages="${RAKO_TEST_STAGES:-default asan tsan mingw fuzz soak}"
jobs="$(nproc)"

stage() { printf '\n=== %s ===\n' "$1"; }

suite() {
  local preset="$1"
  cmake --preset "$preset"
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j8 -LE soak --output-on-failure
}

./scripts/deps.sh

for s in $stages; do
  stage "$s"
  case "$s" in
    default | asan | tsan) suite "$s" ;;
    mingw) ./scripts/test-mingw.sh ;;
    fuzz) ./scripts/fuzz.sh "${RAKO_FUZZ_SECONDS:-60}" ;;
    soak)
      cmake --preset default
      cmake --build --preset default -j "$jobs"
      # Verbose: the soak prints its figures.
      ctest --preset default -L soak -V
      ;;
    *) echo "unknown stage: $s" >&2; exit 2 ;;
  esac
done
echo "all stages passed: $stages"
