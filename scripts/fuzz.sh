#!/usr/bin/env bash
# Runs the libFuzzer targets (tests/fuzz) of the AddressSanitizer + UndefinedBehaviorSanitizer
# build, each for a bounded time, starting from the seed corpus in tests/fuzz/corpus/ and from
# what earlier runs found (kept in build-asan/fuzz-corpus/). A crash, a broken invariant, an input
# that runs longer than 10 s or a run past the memory bound fails the target; the input that did it
# is kept in build-asan/fuzz-artifacts/ and printed with the command that replays it.
#
# Usage: scripts/fuzz.sh [--seconds N] [TARGET...]
#   --seconds N  how long each target runs (default 30; 0: until stopped with Ctrl+C)
#   TARGET       preferences, record_form, command_line (default: all three)
# NUDGEWELL_JOBS sets how many targets run at once (default: nproc).
set -euo pipefail
cd "$(dirname "$0")/.."

usage() { sed -n '8,11s/^# \{0,1\}//p' "$0"; }
seconds=30
targets=()
while [ $# -gt 0 ]; do
  case $1 in
    --seconds)
      case ${2:-} in
        ''|*[!0-9]*) echo "fuzz: --seconds needs a whole number of seconds" >&2; usage >&2; exit 2 ;;
      esac
      seconds=$2; shift 2 ;;
    -h|--help) usage; exit 0 ;;
    preferences|record_form|command_line) targets+=("$1"); shift ;;
    *) echo "fuzz: unknown target or option: $1" >&2; usage >&2; exit 2 ;;
  esac
done
[ ${#targets[@]} -gt 0 ] || targets=(preferences record_form command_line)
jobs=${NUDGEWELL_JOBS:-$(nproc 2>/dev/null || echo 2)}
build=build-asan

# The longest input each target is given: deep nesting needs room, the argument lists do not.
max_len() {
  case $1 in
    command_line) echo 4096 ;;
    *) echo 65536 ;;
  esac
}

names=()
for t in "${targets[@]}"; do names+=("fuzz_$t"); done
bash scripts/sanitize.sh configure asan
cmake --build "$build" -j "$jobs" --target "${names[@]}" >/dev/null

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
mkdir -p "$build/fuzz-artifacts"

run_target() {
  local t=$1 corpus=$build/fuzz-corpus/$1 log=$build/fuzz-$1.log
  mkdir -p "$corpus"
  if "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len="$(max_len "$t")" \
    -print_final_stats=1 -artifact_prefix="$build/fuzz-artifacts/$t-" "$corpus" "tests/fuzz/corpus/$t" >"$log" 2>&1; then
    echo "fuzz $t: passed ($(grep -m1 -oE 'stat::number_of_executed_units: *[0-9]+' "$log" | grep -oE '[0-9]+$') runs in $seconds s, corpus $(ls "$corpus" | wc -l) inputs)"
  else
    echo "fuzz $t: FAILED" >&2
    grep -E 'ERROR|invariant|SUMMARY|Test unit written|deadly signal|timeout' "$log" | head -20 >&2 || true
    local artifact
    artifact=$(grep -oE "$build/fuzz-artifacts/[^ ]+" "$log" | tail -1)
    [ -n "$artifact" ] && echo "  replay: $build/fuzz/fuzz_$t $artifact  (whole log: $log)" >&2
    return 1
  fi
}

status=0
pids=()
for t in "${targets[@]}"; do
  # No more than $jobs targets at once.
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do sleep 1; done
  run_target "$t" &
  pids+=($!)
done
for p in "${pids[@]}"; do wait "$p" || status=1; done
exit $status
