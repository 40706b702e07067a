#!/usr/bin/env bash
# Installs what building and running the program needs (scripts/deps.sh run: none of the test
# toolchain), builds the program and starts it: scripts/run.sh [ARGS...], e.g. --debug or --help.
# The build folder is configured without the test programs; scripts/test.sh turns them on again.
# NUDGEWELL_JOBS sets the build's parallel jobs (default: nproc), as for the other scripts.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${NUDGEWELL_JOBS:-$(nproc 2>/dev/null || echo 2)}
bash scripts/deps.sh run
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNUDGEWELL_BUILD_TESTS=OFF >/dev/null
cmake --build build -j "$jobs" --target glidestone
exec build/glidestone "$@"
