#!/usr/bin/env bash
# Every test, as CI runs it: installs what is missing, then for each stage
# builds and runs the suite. Exits non-zero when anything fails to build or
# any test fails.
#
# Stages (RAKO_TEST_STAGES selects, default all, in this order):
#   format   every C and C++ file in .clang-format's style
#   names    every name in .clang-tidy's naming style (docs/style.md), over
#            the default build (bench included), the mingw and fuzz builds
#            configured for the code only they compile
#   threads  the library compiled with clang's thread-safety analysis
#            (-Wthread-safety, warnings are errors); compile only
#   default  the whole suite but the soak, RelWithDebInfo
#   asan     the same under AddressSanitizer + UndefinedBehaviorSanitizer
#            (LeakSanitizer included: the end-to-end sessions are leak-checked)
#   tsan     the same under ThreadSanitizer
#   mingw    RAKO.dll and the tests cross-built for Windows, run under Wine
#   fuzz     each fuzz target for RAKO_FUZZ_SECONDS (default 60)
#   soak     the soak test for RAKO_SOAK_SECONDS (default 60)
set -euo pipefail
cd "$(dirname "$0")/.."

stages="${RAKO_TEST_STAGES:-format names threads default asan tsan mingw fuzz soak}"
jobs="$(nproc)"

stage() { printf '\n=== %s ===\n' "$1"; }

suite() {
  local preset="$1"
  cmake --preset "$preset"
  cmake --build --preset "$preset" -j "$jobs"
  # The preset leaves the soak out; it has a stage of its own.
  ctest --preset "$preset"
}

./scripts/deps.sh

for s in $stages; do
  stage "$s"
  case "$s" in
    format) ./scripts/check-format.sh ;;
    names)
      # The check reads the compile commands; the default build also makes
      # the tester's generated headers. The other two are configured only.
      cmake --preset default -DRAKO_BUILD_BENCH=ON
      cmake --build --preset default -j "$jobs"
      cmake --preset mingw > /dev/null
      cmake --preset fuzz > /dev/null
      ./scripts/check-names.sh
      ;;
    threads)
      cmake --preset thread-safety
      cmake --build --preset thread-safety -j "$jobs"
      ;;
    default | asan | tsan) suite "$s" ;;
    mingw) ./scripts/test-mingw.sh ;;
    fuzz) ./scripts/fuzz.sh "${RAKO_FUZZ_SECONDS:-60}" ;;
    soak)
      cmake --preset default
      cmake --build --preset default -j "$jobs"
      ctest --preset soak
      ;;
    *) echo "unknown stage: $s" >&2; exit 2 ;;
  esac
done
echo "all stages passed: $stages"
