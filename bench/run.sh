#!/usr/bin/env bash
# Measures what Nudgewell costs the machine, side by side with a bare Qt Widgets window of the same
# size (bench_bare_window), on a private X server with a window manager (scripts/x11-session.sh):
#   start-up   exec to a viewable window with the title, median of RUNS, the two programs taking
#              turns run by run;
#   memory     resident set 1.5 s after the window is viewable, median of the same runs;
#   idle CPU   user + system time over SECONDS while the program waits (both programs);
#   busy CPU   the same with all six activities on at High, started by Ctrl+Shift+U, over a
#              full-screen scratch window that takes the clicks and keys; its line counts the
#              clicks (buttons 1 and 3) and the wheel steps (buttons 4 and 5) apart;
#   glide      the engine's glide on the real pointer device and clock: steps per second and how
#              late each step came after its 2 ms pause (bench_glide), and the pointer positions
#              per second the X server received during the busy run.
# Only public means: /proc, Xlib and XTest.
# Usage: bench/run.sh [--runs N] [--seconds S] [--glides G]
set -euo pipefail
cd "$(dirname "$0")/.."

runs=10
seconds=60
glides=20
while [ $# -gt 0 ]; do
  case $1 in
    --runs) runs=$2; shift 2 ;;
    --seconds) seconds=$2; shift 2 ;;
    --glides) glides=$2; shift 2 ;;
    *) echo "usage: $0 [--runs N] [--seconds S] [--glides G]" >&2; exit 2 ;;
  esac
done

if [ -z "${NW_BENCH_SESSION:-}" ]; then
  bash scripts/deps.sh test
  jobs=$(nproc 2>/dev/null || echo 2)
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build -j "$jobs" --target glidestone bench_bare_window bench_probe bench_glide >/dev/null
  exec scripts/x11-session.sh env NW_BENCH_SESSION=1 bash "$0" --runs "$runs" --seconds "$seconds" --glides "$glides"
fi

B=build/glidestone
BARE=build/bench/bench_bare_window
PROBE=build/bench/bench_probe
GLIDE=build/bench/bench_glide
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A data folder as a returning user has it; the busy one with every activity on at High.
prefs() {
  mkdir -p "$1/Nudgewell"
  printf '%s' "$2" >"$1/Nudgewell/preferences.json"
}
prefs "$work/plain" '{"theme": "dark", "advanced_mode": false, "activity_level": 1}'
prefs "$work/busy" '{"theme": "dark", "advanced_mode": true, "enable_clicks": true, "switch_tabs": true, "switch_apps": true, "enable_scrolling": true, "enable_mouse_movement": true, "enable_keyboard_activity": true, "mouse_intensity": 2, "click_intensity": 2, "scroll_intensity": 2, "tab_intensity": 2, "app_intensity": 2, "keyboard_intensity": 2}'

field() { sed -n "s/.*\<$1=\([^ ]*\).*/\1/p" <<<"$2"; }
median() { sort -g | awk '{v[NR]=$1} END {if (NR%2) print v[(NR+1)/2]; else print (v[NR/2]+v[NR/2+1])/2}'; }
probe() {
  local out
  out=$("$PROBE" "$@" 2>>"$work/probe.err") || { echo "bench: a run failed: $out" >&2; cat "$work/probe.err" >&2; exit 1; }
  echo "$out"
}

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
machine="$(nproc) cores ($(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //')), $(awk '/MemTotal/ {printf "%.1f GB", $2/1048576}' /proc/meminfo)"
system="$(uname -sr), Qt $(pkg-config --modversion Qt6Core 2>/dev/null || echo '?'), Xvfb $(dpkg-query -W -f '${Version}' xvfb 2>/dev/null || echo '?') with openbox"
echo "machine: $machine, load $load_before (1, 5, 15 min)"
echo "system: $system"

echo "start-up and memory: $runs runs each, taking turns"
: >"$work/bare.startup"; : >"$work/bare.rss"; : >"$work/nw.startup"; : >"$work/nw.rss"
for i in $(seq "$runs"); do
  out=$(probe startup "Bare window" -- "$BARE")
  field startup_ms "$out" >>"$work/bare.startup"; field rss_kb "$out" >>"$work/bare.rss"
  out=$(XDG_DATA_HOME=$work/plain probe startup Nudgewell -- "$B")
  field startup_ms "$out" >>"$work/nw.startup"; field rss_kb "$out" >>"$work/nw.rss"
  printf '  run %d: bare %s ms %s kB, Nudgewell %s ms %s kB\n' "$i" "$(tail -1 "$work/bare.startup")" \
    "$(tail -1 "$work/bare.rss")" "$(tail -1 "$work/nw.startup")" "$(tail -1 "$work/nw.rss")"
done
bare_startup=$(median <"$work/bare.startup"); nw_startup=$(median <"$work/nw.startup")
bare_rss=$(median <"$work/bare.rss"); nw_rss=$(median <"$work/nw.rss")

echo "processor time while waiting: $seconds s each"
bare_idle=$(field cpu_percent "$(probe idle "$seconds" "Bare window" -- "$BARE")")
nw_idle=$(field cpu_percent "$(XDG_DATA_HOME=$work/plain probe idle "$seconds" Nudgewell -- "$B")")

echo "processor time while running, all six activities at High: $seconds s"
busy=$(XDG_DATA_HOME=$work/busy probe busy "$seconds" Nudgewell -- "$B")
echo "  $busy"
nw_busy=$(field cpu_percent "$busy")

echo "glide timing: $glides glides on the real pointer device"
glide=$("$GLIDE" "$glides")
echo "  $glide"
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f×", a / b}'; }
met() { awk "BEGIN {exit !($1)}" && echo yes || echo NO; }
mb() { awk -v k="$1" 'BEGIN {printf "%.1f MB", k / 1024}'; }
figures() {
  echo "| figure | bare window | Nudgewell | ratio | target | met |"
  echo "|---|---|---|---|---|---|"
  echo "| start-up until the window is viewable (median of $runs) | $bare_startup ms | $nw_startup ms | $(ratio "$nw_startup" "$bare_startup") | ≤ 1.1× | $(met "$nw_startup <= 1.1 * $bare_startup") |"
  echo "| memory, RSS 1.5 s after (median of $runs) | $(mb "$bare_rss") | $(mb "$nw_rss") | +$(mb $((nw_rss - bare_rss))) | ≤ +8 MB | $(met "$nw_rss - $bare_rss <= 8192") |"
  echo "| CPU while stopped ($seconds s) | $bare_idle % | $nw_idle % | | ≤ 0.2 % of a core | $(met "$nw_idle <= 0.2") |"
  echo "| CPU while running, six activities at High ($seconds s) | | $nw_busy % | | ≤ 2 % of a core | $(met "$nw_busy <= 2") |"
  echo "| glide steps per second (engine; 2 ms pause per step) | | $(field steps_per_second "$glide") | | | |"
  echo "| pointer positions per second the server received while gliding | | $(field moves_per_glide_second "$busy") | | | |"
  echo "| glide steps late after their 2 ms pause, p50 / p99 / worst | | $(field late_p50_ms "$glide") / $(field late_p99_ms "$glide") / $(field late_max_ms "$glide") ms | | p99 ≤ 2 ms | $(met "$(field late_p99_ms "$glide") <= 2") |"
}
echo
figures
echo
echo "load before $load_before, after $load_after (1, 5, 15 min)"

# The run's figures replace those of the last run in bench/results.md (between its two marker
# lines); what the file says around them is written by hand.
{
  echo "Run of $(date -u '+%Y-%m-%d %H:%M UTC'): $runs start-ups of each program, $seconds s per processor-time figure, $glides glides."
  echo
  echo "- $machine"
  echo "- $system; build \`RelWithDebInfo\`."
  echo "- Load average (1, 5, 15 min): $load_before when the run started, $load_after when it ended."
  echo
  figures
} >"$work/figures.md"
results=bench/results.md
if grep -q '^<!-- figures of the last run -->$' "$results" && grep -q '^<!-- end of the figures -->$' "$results"; then
  awk -v figures="$work/figures.md" '
    /^<!-- figures of the last run -->$/ { print; while ((getline line < figures) > 0) print line; skip = 1; next }
    /^<!-- end of the figures -->$/ { skip = 0 }
    !skip { print }' "$results" >"$work/results.md"
  cat "$work/results.md" >"$results"
  echo "figures written to $results"
else
  echo "bench: $results has no marker lines for the figures; it is left as it was" >&2
fi
