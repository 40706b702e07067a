#!/usr/bin/env bash
# Installs the Debian packages a task needs; safe to run twice. Usage: scripts/deps.sh run|test
#   run   build and run the program (scripts/run.sh): the compiler, CMake, Qt, spdlog, fmt,
#         nlohmann-json and the X11/xcb libraries; nothing of the test toolchain
#   test  what run installs, and everything the tests need (scripts/test.sh, sanitize.sh,
#         fuzz.sh, build-windows.sh, build-qt-windows.sh, bench/run.sh): googletest, the private
#         X session (Xvfb, openbox) and the tools the tests drive it with, mingw-w64 and wine for
#         the Windows build, clang and llvm for the sanitizer lanes and the fuzz targets, and
#         ninja and dpkg-dev for building Qt for Windows from Debian's source package
# Without an argument (or with another) it prints this usage and exits 2, installing nothing:
# the caller says what the packages are for.
set -euo pipefail

run_packages=(
  cmake g++ make pkg-config
  qt6-base-dev libgl-dev
  libspdlog-dev libfmt-dev nlohmann-json3-dev
  libx11-dev libxtst-dev libxi-dev libxrandr-dev libxcb1-dev libx11-xcb-dev libxcb-ewmh-dev
)
test_packages=(
  libgtest-dev libgmock-dev googletest
  # the private X session and what the tests drive it with (xprop, xdpyinfo: x11-utils;
  # setxkbmap, xkbcomp: x11-xkb-utils; import, convert: imagemagick; pgrep: procps)
  xvfb xauth openbox xdotool x11-utils x11-xkb-utils imagemagick procps
  g++-mingw-w64-x86-64-posix wine64
  # the sanitizer lanes and the fuzz targets; llvm brings llvm-symbolizer for readable reports
  clang libclang-rt-dev llvm
  # Qt for Windows built from Debian's source package (dpkg-source, ninja)
  ninja-build dpkg-dev
)

case ${1:-} in
  run) packages=("${run_packages[@]}") ;;
  test) packages=("${run_packages[@]}" "${test_packages[@]}") ;;
  *) sed -n '2,11s/^# \{0,1\}//p' "$0" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
      echo "deps: sudo is missing; as root, run: apt-get install -y --no-install-recommends ${missing[*]}" >&2
      exit 1
    fi
    SUDO=sudo
  fi
  echo "deps: installing ${missing[*]}"
  # (env: sudo would drop the variable)
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  $SUDO env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
