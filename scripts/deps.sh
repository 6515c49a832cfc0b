#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, and only those
# that are missing. Extra package names may be given as arguments.
set -euo pipefail

PACKAGES=(
  cmake
  g++
  clang  # the thread-safety analysis of the library
  clang-format  # the format stage
  clang-tidy  # the names stage (scripts/check-names.sh, with jq; python3-yaml for --fix)
  jq
  python3-yaml
  g++-mingw-w64-x86-64-posix  # the names stage reads the Windows-only code through the mingw build
  make
  pkg-config
  googletest
  libgtest-dev
  libgmock-dev
  nlohmann-json3-dev
  qt6-base-dev
  fonts-dejavu-core
  dbus-daemon
  at-spi2-core
  python3
  python3-venv
  python3-pytest
  python3-mypy
  python3-setuptools
  python3-wheel
  xvfb
  libxcb1-dev
)
PACKAGES+=("$@")
# Node.js and npm run the DAP client tests of rako dap; a machine may have
# them from elsewhere than Debian, so the commands are what counts.
command -v node >/dev/null || PACKAGES+=(nodejs)
command -v npm >/dev/null || PACKAGES+=(npm)

missing=()
for package in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  as_root=(sudo)
fi
echo "installing: ${missing[*]}"
"${as_root[@]}" apt-get update
"${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
