#!/usr/bin/env bash
# Installs what the build needs, builds, and runs every test: the Linux build (unit, window,
# X11, soak and end-to-end tests inside a private X session), the sanitizer lanes
# (scripts/sanitize.sh), a bounded run of every fuzz target (scripts/fuzz.sh) and the Windows
# build under wine: the core's tests and the Windows program itself (glidestone.exe against Qt for
# Windows, which scripts/build-qt-windows.sh builds from Debian's source package when its cache
# outside the clone lacks it).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
# NUDGEWELL_JOBS sets the parallel jobs of the build and the tests (default: nproc).
jobs=${NUDGEWELL_JOBS:-$(nproc 2>/dev/null || echo 2)}

started0=$SECONDS
bash scripts/deps.sh test

# The Windows lane builds in the background while the Linux build runs (Qt for Windows, when it
# must be built, at a lower priority, so the Linux tests keep their pace).
bash scripts/build-windows.sh >build-win.log 2>&1 &
win_build=$!
# So do the sanitizer lanes (clang, their own folders).
bash scripts/sanitize.sh build >build-sanitize.log 2>&1 &
sanitize_build=$!

cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNUDGEWELL_BUILD_TESTS=ON >/dev/null
cmake --build build -j "$jobs"

status=0
lanes=()
echo "== Linux tests (the Linux build took $((SECONDS - started0)) s)"
# Tests that drive the desktop (pointer, keys, windows) share one display: they run one at a time.
scripts/x11-session.sh bash -c "
  ctest --test-dir build --output-on-failure --timeout 120 -j $jobs -LE 'x11|e2e'; a=\$?
  ctest --test-dir build --output-on-failure --timeout 180 -j 1 -L 'x11|e2e'; b=\$?
  grep -hE '^[0-9]+ passed, [0-9]+ failed' build/Testing/Temporary/LastTest.log
  [ \$a -eq 0 ] && [ \$b -eq 0 ]" && lanes+=("Linux: passed") || { status=1; lanes+=("Linux: FAILED"); }

echo "== Sanitizer lanes (AddressSanitizer + UndefinedBehaviorSanitizer, ThreadSanitizer), at $((SECONDS - started0)) s"
if wait "$sanitize_build"; then
  scripts/x11-session.sh bash scripts/sanitize.sh test && lanes+=("sanitizers: passed") \
    || { status=1; lanes+=("sanitizers: FAILED"); }
  echo "== Fuzzing (libFuzzer, 30 s per target), at $((SECONDS - started0)) s"
  bash scripts/fuzz.sh --seconds 30 && lanes+=("fuzzing: passed") || { status=1; lanes+=("fuzzing: FAILED"); }
else
  cat build-sanitize.log
  echo "Sanitizer build failed" >&2
  status=1; lanes+=("sanitizers: NOT BUILT")
fi

echo "== Windows tests (mingw-w64 build under wine, the program itself included), at $((SECONDS - started0)) s"
if wait "$win_build"; then
  grep -h '^qt-windows: \(reusing\|done\)' build-win.log || true
  tail -n 1 build-win.log
  scripts/x11-session.sh --no-wm bash scripts/test-windows.sh && lanes+=("Windows under wine: passed") \
    || { status=1; lanes+=("Windows under wine: FAILED"); }
else
  tail -n 60 build-win.log
  echo "Windows build failed" >&2
  status=1; lanes+=("Windows under wine: NOT BUILT (the Windows program and its tests did not run)")
fi

echo "== Summary, after $((SECONDS - started0)) s"
printf '%s\n' "${lanes[@]}"
if [ $status -eq 0 ]; then echo "All test suites passed"; else echo "Some tests failed" >&2; fi
exit $status
