#!/usr/bin/env bash
# Installs what the build needs, builds the program and starts it: scripts/run.sh [--debug]
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc 2>/dev/null || echo 2)
bash scripts/deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs" --target glidestone
exec build/glidestone "$@"
