#!/usr/bin/env bash
# The real program started and closed fifty times in a row on a private X server (DISPLAY set, no
# window manager needed). Every second run starts the simulation by hotkey, with the pointer and
# typing on at High, and every third run ends by the emergency hotkey instead of the window's
# close; half the runs log with --debug. Each run must end with status 0 and leave the server as it
# found it: no key down, no grab, the same key map, no window of its own; and no process of it
# may be left.
# Usage: restarts.sh GLIDESTONE CLOSE_WINDOW_HELPER HELD_STATE_HELPER [RUNS]
set -u
B=$1
CLOSE=$2
HELD=$3
RUNS=${4:-50}
[ -n "${DISPLAY:-}" ] || { echo "FAIL: no X display"; exit 1; }
command -v xdotool >/dev/null || { echo "FAIL: xdotool is missing"; exit 1; }

WORK=$(mktemp -d)
PID=
cleanup() {
  if [ -n "$PID" ] && kill -0 "$PID" 2>/dev/null; then kill -9 "$PID"; wait "$PID" 2>/dev/null; fi
  rm -rf "$WORK"
}
trap cleanup EXIT

export XDG_DATA_HOME=$WORK/data
mkdir -p "$XDG_DATA_HOME/Nudgewell"
printf '%s' '{"enable_mouse_movement": true, "enable_keyboard_activity": true, "mouse_intensity": 2, "keyboard_intensity": 2, "theme": "dark"}' \
  >"$XDG_DATA_HOME/Nudgewell/preferences.json"

baseline=$("$HELD") || { echo "FAIL: the X server does not answer"; exit 1; }
echo "server before the runs: $baseline"

window_up() {
  local i
  for i in $(seq 600); do
    xdotool search --onlyvisible --name '^Nudgewell$' >/dev/null 2>&1 && return 0
    kill -0 "$PID" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# Up to 60 s: on a loaded machine the first glide can start late; only a hang takes longer.
pointer_moves() {
  local first i
  first=$(xdotool getmouselocation 2>/dev/null | cut -d' ' -f1,2)
  for i in $(seq 600); do
    sleep 0.1
    [ "$(xdotool getmouselocation 2>/dev/null | cut -d' ' -f1,2)" != "$first" ] && return 0
  done
  return 1
}

# Waits up to 60 s for the program to end (it ends within moments; only a hang takes that long);
# RC is its status.
ended() {
  local i
  for i in $(seq 600); do
    if ! kill -0 "$PID" 2>/dev/null; then RC=0; wait "$PID" || RC=$?; PID=; return 0; fi
    sleep 0.1
  done
  return 1
}

# Processes still running the program's file.
leftovers() {
  find /proc/[0-9]*/exe -maxdepth 0 -lname "$(readlink -f "$B")" 2>/dev/null | cut -d/ -f3
}

# What the program said in the failed run.
show_run() {
  echo "--- standard error:"; cat "$WORK/err"
  if [ -f "$XDG_DATA_HOME/Nudgewell/logs/nudgewell.log" ]; then
    echo "--- log (last 40 lines):"; tail -n 40 "$XDG_DATA_HOME/Nudgewell/logs/nudgewell.log"
  fi
}

failed=0
for run in $(seq "$RUNS"); do
  args=()
  rm -rf "$XDG_DATA_HOME/Nudgewell/logs"
  [ $((run % 4)) -le 1 ] && args+=(--debug)
  "$B" "${args[@]}" >"$WORK/out" 2>"$WORK/err" &
  PID=$!
  what="run $run"
  if ! window_up; then echo "FAIL [$what]: no window titled Nudgewell"; show_run; failed=1; break; fi
  if [ $((run % 2)) -eq 1 ]; then
    xdotool key ctrl+shift+u
    pointer_moves || { echo "FAIL [$what]: the simulation did not move the pointer within 60 s"; show_run; failed=1; break; }
    what="$what, running"
  fi
  if [ $((run % 3)) -eq 0 ]; then
    xdotool key ctrl+shift+0
    what="$what, emergency stop"
  else
    "$CLOSE" Nudgewell 5 >/dev/null || { echo "FAIL [$what]: the close helper found no window"; failed=1; break; }
  fi
  if ! ended; then echo "FAIL [$what]: still running 60 s after it was closed"; show_run; failed=1; break; fi
  [ "$RC" -eq 0 ] || { echo "FAIL [$what]: exit status $RC"; show_run; failed=1; break; }
  now=$("$HELD")
  [ "$now" = "$baseline" ] || { echo "FAIL [$what]: the server now holds: $now"; show_run; failed=1; break; }
  left=$(leftovers)
  [ -z "$left" ] || { echo "FAIL [$what]: processes of the program left: $left"; failed=1; break; }
done

if [ $failed -eq 0 ]; then
  echo "$RUNS runs ended with status 0 and left nothing held"
  exit 0
fi
exit 1
