#!/usr/bin/env bash
# Cross-builds the Qt-free core and its tests for Windows with mingw-w64 into build-win/ (or
# $NUDGEWELL_WIN_BUILD) and prepares the folder's wine prefix, so that scripts/test-windows.sh
# only runs the tests. The window code (ui, onboarding, app/gui) cannot be linked for Windows here
# (no Qt for Windows is packaged): the build compiles each of its files syntax-only instead
# (cmake/WindowCodeCheck.cmake), and an error there fails the build.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${NUDGEWELL_WIN_BUILD:-build-win}
jobs=$(nproc 2>/dev/null || echo 2)
bash scripts/deps.sh test

mkdir -p "$build"
# The prefix (~10 s on the first start) is made while the compiler works.
bash cmake/wine-run.sh --prepare "$build" &
prefix=$!

status=0
cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$(pwd)/cmake/mingw-w64.cmake" \
  -DNUDGEWELL_CORE_ONLY=ON -DCMAKE_BUILD_TYPE=Release >/dev/null || status=$?
if [ $status -eq 0 ]; then cmake --build "$build" -j "$jobs" || status=$?; fi
wait "$prefix" || { echo "build-windows: the wine prefix could not be made" >&2; status=1; }
if [ $status -eq 0 ]; then head -n 1 "$build/window-code-check.txt"; fi
exit $status
