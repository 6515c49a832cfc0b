#!/usr/bin/env bash
# Fails when a C or C++ file of the tree differs from .clang-format's style.
# With --fix, formats them instead.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=(--dry-run -Werror)
if [ "${1:-}" = "--fix" ]; then mode=(-i); fi
git ls-files -z '*.c' '*.h' '*.cpp' | xargs -0 clang-format "${mode[@]}"
