#!/usr/bin/env bash
# Installs the Debian packages that the build and the tests need. Safe to run twice.
set -euo pipefail

packages=(
  cmake g++ make pkg-config
  qt6-base-dev libgl-dev
  libspdlog-dev libfmt-dev nlohmann-json3-dev
  libgtest-dev libgmock-dev googletest
  libx11-dev libxtst-dev libxi-dev libxcb1-dev libx11-xcb-dev libxcb-ewmh-dev
  xvfb xauth openbox xdotool x11-utils imagemagick
  g++-mingw-w64-x86-64-posix wine64
  # the sanitizer lanes and the fuzz targets; llvm brings llvm-symbolizer for readable reports
  clang libclang-rt-dev llvm
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "deps: installing ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then SUDO=sudo; else SUDO=; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
