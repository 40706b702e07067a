#!/usr/bin/env bash
# Cross-builds the whole program and its Windows tests with mingw-w64 into build-win/ (or
# $NUDGEWELL_WIN_BUILD), against Qt for Windows built from Debian's source package
# (scripts/build-qt-windows.sh, cached outside the clone), and prepares the folder's wine prefix,
# so that scripts/test-windows.sh only runs the tests. The folder that runs as it is on a Windows
# machine is laid out in build-win/Nudgewell.
#
# NUDGEWELL_WIN_JOBS  compile jobs for the program (default: the processor count); the Qt build,
#                     when the cache lacks it, takes NUDGEWELL_QT_JOBS and runs at a lower priority.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${NUDGEWELL_WIN_BUILD:-build-win}
jobs=${NUDGEWELL_WIN_JOBS:-$(nproc 2>/dev/null || echo 2)}
bash scripts/deps.sh test

mkdir -p "$build"
# The prefix (~10 s on the first start) is made while Qt and the compiler work.
bash cmake/wine-run.sh --prepare "$build" &
prefix=$!

status=0
qt=$(nice -n 10 bash scripts/build-qt-windows.sh | tail -n 1) || status=$?
if [ $status -ne 0 ] || [ ! -d "$qt/lib/cmake/Qt6" ]; then
  echo "build-windows: Qt for Windows is missing, so the Windows program cannot be built" >&2
  status=1
fi
if [ $status -eq 0 ]; then
  cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE="$(pwd)/cmake/mingw-w64.cmake" \
    -DCMAKE_PREFIX_PATH="$qt" -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DNUDGEWELL_CORE_ONLY=OFF -DCMAKE_BUILD_TYPE=Release >/dev/null || status=$?
fi
if [ $status -eq 0 ]; then cmake --build "$build" -j "$jobs" || status=$?; fi
wait "$prefix" || { echo "build-windows: the wine prefix could not be made" >&2; status=1; }
if [ $status -eq 0 ]; then
  echo "build-windows: $build/Nudgewell holds the Windows program ($(du -sh "$build/Nudgewell" | cut -f1)) built with Qt from $qt"
fi
exit $status
