#!/usr/bin/env bash
# The main job: build the library and run the example host, which
# initialises it and prints its version.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/deps.sh
cmake --preset default
cmake --build --preset default --target host_version -j "$(nproc)"
./build/default/examples/host_version
