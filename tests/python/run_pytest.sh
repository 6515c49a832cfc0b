#!/usr/bin/env bash
# Installs the Python package into a fresh virtual environment (Debian's
# Python, its pytest and setuptools, nothing from a package index) and runs
# its tests against the built library and simulated IDE.
#   run_pytest.sh <work-dir> <package-source>
set -euo pipefail
work="$1"
source_dir="$2"
python=/usr/bin/python3

rm -rf "$work"
mkdir -p "$work"
"$python" -m venv --system-site-packages "$work/venv"
# Built from a copy, so the source tree gets no build folders.
cp -r "$source_dir" "$work/package"
rm -rf "$work/package/tests"
"$work/venv/bin/pip" install --quiet --no-index --no-build-isolation --disable-pip-version-check "$work/package"
cd "$work"
exec "$work/venv/bin/python" -m pytest -q -p no:cacheprovider "$source_dir/tests"
