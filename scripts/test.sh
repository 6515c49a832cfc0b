#!/usr/bin/env bash
# Every test: build everything with the default preset and run the whole
# suite. Exits non-zero when anything fails to build or any test fails.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/deps.sh
cmake --preset default
cmake --build --preset default -j "$(nproc)"
ctest --preset default -j8 --output-on-failure
