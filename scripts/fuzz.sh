#!/usr/bin/env bash
# Builds the fuzz targets with the fuzz preset (clang, libFuzzer,
# AddressSanitizer, UndefinedBehaviorSanitizer) and runs them side by side,
# each for a bounded time.
#
#   scripts/fuzz.sh [seconds per target]      default: $RAKO_FUZZ_SECONDS or 60
#
# RAKO_FUZZ_BUILD_DIR chooses another build directory than build/fuzz.
# Exits non-zero when a target does not build or finds a fault; the input
# that caused it is left in <build>/artifacts/ and the target's output in
# <build>/logs/. New inputs are kept in <build>/corpus/, not in the seed
# corpora under fuzz/corpus/.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-${RAKO_FUZZ_SECONDS:-60}}"
if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -eq 0 ]; then
  echo "usage: $0 [seconds per target]" >&2
  exit 2
fi
targets=(receive traffic_log record_readers sim dap)
build="${RAKO_FUZZ_BUILD_DIR:-build/fuzz}"

./scripts/deps.sh clang libclang-rt-14-dev
cmake --preset fuzz -B "$build"
cmake --build "$build" -j "$(nproc)" --target "${targets[@]/%/_fuzzer}"

mkdir -p "$build/artifacts" "$build/logs"
pids=()
for t in "${targets[@]}"; do
  mkdir -p "$build/corpus/$t"
  # The first corpus directory receives new inputs; the seeds are only read.
  "$build/fuzz/${t}_fuzzer" "$build/corpus/$t" "fuzz/corpus/$t" \
    -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$build/artifacts/$t-" >"$build/logs/$t.log" 2>&1 &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  t="${targets[$i]}"
  if wait "${pids[$i]}"; then
    echo "$t: $(grep -E '^#[0-9]+.*DONE' "$build/logs/$t.log" | tail -n 1)"
  else
    failed=1
    echo "$t: FAILED (output in $build/logs/$t.log)" >&2
    tail -n 60 "$build/logs/$t.log" >&2
  fi
done
exit "$failed"
