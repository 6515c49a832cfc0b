#!/usr/bin/env bash
# The Python package as the README installs it, and once more for the tests.
#   install_package.sh <work-dir> <package-source>
# 1. The README's two install lines exactly as written, with the python3 a
#    user finds first on PATH (which need not be Debian's), from a folder
#    where ./python is the package: the package must install and import,
#    and nothing may be left in the source tree.
# 2. The same install with Debian's Python and its pytest, into
#    <work-dir>/debian/venv, where the package's tests then run.
set -euo pipefail
work="$1"
source_dir="$2"

rm -rf "$work"
mkdir -p "$work/readme" "$work/debian"
ln -s "$source_dir" "$work/readme/python"
(
  cd "$work/readme"
  python3 -m venv --system-site-packages venv
  venv/bin/pip install --no-build-isolation ./python
  venv/bin/python -c "import rako; print('README install:', rako.__file__, rako.__version__)"
)
left=$(find "$source_dir" -maxdepth 2 \( -name build -o -name '*.egg-info' -o -name dist \) -print)
if [ -n "$left" ]; then
  echo "the install left build output in the source tree: $left" >&2
  exit 1
fi

cd "$work/debian"
/usr/bin/python3 -m venv --system-site-packages venv
venv/bin/pip install --quiet --no-index --no-build-isolation --disable-pip-version-check "$source_dir"
