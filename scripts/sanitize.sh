#!/usr/bin/env bash
# The sanitizer lanes, built with clang in folders of their own:
#   asan  build-asan: AddressSanitizer + UndefinedBehaviorSanitizer over the unit, window and X11
#         tests (the core, the engine, the platform devices and the window code);
#   tsan  build-tsan: ThreadSanitizer over the test programs labelled "threads" (worker frame and
#         engine threads, keyboard lock, key groups, logging, hotkeys, the key listener and the
#         controller's hotkey paths).
# Any report ends the test program with an error, so the lane fails.
#
# The asan folder also holds the libFuzzer targets that scripts/fuzz.sh runs.
#
# Usage: scripts/sanitize.sh build [asan|tsan]...      configure and build (no display needed)
#        scripts/sanitize.sh configure [asan|tsan]...  configure only
#        scripts/sanitize.sh test  [asan|tsan]...      run the tests (needs the X session of
#                                                      scripts/x11-session.sh for the X11 tests)
# Without a lane name both run. NUDGEWELL_JOBS sets the build's parallel jobs (default: nproc).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

action=${1:-}
shift || true
lanes=("$@")
[ ${#lanes[@]} -gt 0 ] || lanes=(asan tsan)
jobs=${NUDGEWELL_JOBS:-$(nproc 2>/dev/null || echo 2)}

# The run-time settings of each sanitizer: stop at the first report, with both stacks for a race.
# Suppressions are only for reports inside system libraries; each file says why.
supp=$root/tests/sanitizers
export ASAN_OPTIONS="detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:abort_on_error=0:exitcode=86"
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:exitcode=87"
export TSAN_OPTIONS="halt_on_error=1:exitcode=88:second_deadlock_stack=1:suppressions=$supp/tsan.supp:print_suppressions=0"

folder() { echo "build-$1"; }

configure() {
  local lane=$1 sanitizers extra=()
  case $lane in
    # Qt-free code and window code alike; libstdc++'s own checks catch an index past the end.
    asan) sanitizers="address;undefined"; extra+=(-DCMAKE_CXX_FLAGS=-D_GLIBCXX_ASSERTIONS -DNUDGEWELL_FUZZ=ON) ;;
    tsan) sanitizers="thread" ;;
    *) echo "sanitize: unknown lane $lane" >&2; return 2 ;;
  esac
  # -O1 without NDEBUG: quicker to build than the plain build's -O2, and the asserts stay on.
  cmake -S . -B "$(folder "$lane")" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ "-DNUDGEWELL_SANITIZE=$sanitizers" \
    "${extra[@]}" >/dev/null
}

configure_and_build() {
  local lane=$1 target
  configure "$lane" || return
  case $lane in
    asan) target=all ;;
    tsan) target=nw_threaded_tests ;;
  esac
  cmake --build "$(folder "$lane")" -j "$jobs" --target "$target"
}

run_tests() {
  local lane=$1 dir
  dir=$(folder "$lane")
  if [ ! -f "$dir/CTestTestfile.cmake" ]; then
    echo "sanitize: $dir holds no build; run scripts/sanitize.sh build $lane first" >&2
    return 1
  fi
  if [ -z "${DISPLAY:-}" ]; then
    echo "sanitize: the X11 tests need a display; run inside scripts/x11-session.sh" >&2
    return 1
  fi
  local a=0 b=0
  case $lane in
    asan)
      # What drives the desktop runs one at a time; the soak tests and the real program do not
      # run here (the plain lane runs them).
      ctest --test-dir "$dir" --output-on-failure --timeout 300 -j "$jobs" -L 'unit|gui' -LE 'x11|e2e|soak' || a=$?
      ctest --test-dir "$dir" --output-on-failure --timeout 300 -j 1 -L x11 -LE 'e2e|soak' || b=$? ;;
    tsan)
      ctest --test-dir "$dir" --output-on-failure --timeout 300 -j "$jobs" -L threads -LE 'x11|soak' || a=$?
      ctest --test-dir "$dir" --output-on-failure --timeout 300 -j 1 -L threads -L x11 || b=$? ;;
  esac
  [ $a -eq 0 ] && [ $b -eq 0 ]
}

case $action in build|configure) bash scripts/deps.sh test ;; esac

status=0
for lane in "${lanes[@]}"; do
  case $action in
    build) configure_and_build "$lane" || status=1 ;;
    configure) configure "$lane" || status=1 ;;
    test)
      echo "== Sanitizer lane: $lane"
      if run_tests "$lane"; then echo "sanitizer lane $lane: passed"; else echo "sanitizer lane $lane: FAILED" >&2; status=1; fi ;;
    *) echo "usage: $0 build|configure|test [asan|tsan]..." >&2; exit 2 ;;
  esac
done
exit $status
