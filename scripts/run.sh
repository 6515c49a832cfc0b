#!/usr/bin/env bash
# The main job: build the library and the simulated IDE, then run the
# example host, which launches the simulated IDE through the library, loads
# the Blinky project, builds it, debugs it to a breakpoint, reads memory and
# a variable, and closes the connection (ending the IDE). The traffic log is
# printed as it goes.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/deps.sh
cmake --preset default
# Everything, so that `cmake --install build/default` finds all it installs.
cmake --build --preset default -j "$(nproc)"
./build/default/examples/host_version
./build/default/examples/blinky_host "$PWD/build/default/bin/rako-sim" "$PWD/examples/project/blinky.dr2"
