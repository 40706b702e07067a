#!/usr/bin/env bash
# Runs the Windows build's tests under wine. Needs an X display: run it inside
# scripts/x11-session.sh --no-wm. Extra arguments go to ctest (e.g. -R config, -L foundation).
# The build folder is build-win, or $NUDGEWELL_WIN_BUILD.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${NUDGEWELL_WIN_BUILD:-build-win}
run=cmake/wine-run.sh
jobs=$(nproc 2>/dev/null || echo 2)

if [ ! -f "$build/CTestTestfile.cmake" ]; then
  echo "test-windows: $build holds no Windows build; run scripts/build-windows.sh first" >&2
  exit 1
fi
if [ -z "${DISPLAY:-}" ]; then
  echo "test-windows: wine needs an X display; run inside scripts/x11-session.sh --no-wm" >&2
  exit 1
fi

# The run covers the Windows program itself: without it the lane fails rather than test less.
if [ ! -f "$build/Nudgewell/glidestone.exe" ]; then
  echo "test-windows: $build/Nudgewell/glidestone.exe is missing: the Windows program was not built" >&2
  exit 1
fi

# The prefix is made once, before any test starts, never by tests racing each other.
bash "$run" --prepare "$build"
# One persistent server and wine's service processes for the whole run, started with their
# output away from ctest's pipes; stopped (only this prefix's processes) at the end.
# (-p fails when a server of this prefix already runs, e.g. left by an interrupted run: reuse it.)
bash "$run" --server "$build" -p 2>/dev/null || true
stop_wine() { bash "$run" --server "$build" -k 2>/dev/null || true; }
trap stop_wine EXIT
bash "$run" --wine "$build" cmd /c exit </dev/null >/dev/null 2>&1 || true

status=0
ctest --test-dir "$build" --output-on-failure --timeout 120 -j "$jobs" "$@" || status=$?
# What the real program's run under wine checked, case by case.
grep -hE '^(ok   |FAIL \[)case_' "$build/Testing/Temporary/LastTest.log" 2>/dev/null | sed 's/^/glidestone.exe: /' || true
exit $status
