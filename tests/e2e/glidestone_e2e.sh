#!/usr/bin/env bash
# End-to-end checks of the real program under an X session with a window manager (DISPLAY set):
# exit statuses and texts of the command line, the error path without a display, silent runs
# closed the way a window manager closes a window, the --debug start-up log, the three hotkeys
# with real pointer movement, a hotkey during start-up, the main window closed over the
# first-launch Setup Guide, typing that waits while the user holds Ctrl, and the signals that end
# the process while it types (also with a console pipe that nobody reads). Each run gets its own
# XDG_DATA_HOME.
# Usage: glidestone_e2e.sh GLIDESTONE CLOSE_WINDOW_HELPER KEYS_DOWN_HELPER GLIDESTONE_WITH_SETUP_GUIDE
# Prints one line per failed check and a closing line "N passed, M failed"; exits 1 on a failure.
set -u
B=$1
CLOSE=$2
KEYS_DOWN=$3
GUIDE=$4
passed=0
failed=0
current=
PID=
[ -n "${DISPLAY:-}" ] || { echo "FAIL: no X display (run inside scripts/x11-session.sh)"; echo "0 passed, 1 failed"; exit 1; }
for tool in xdotool xprop xwininfo xev import convert setxkbmap xkbcomp; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing"; echo "0 passed, 1 failed"; exit 1; }
done
WORK=$(mktemp -d)
trap 'stop_program; stop_sink; rm -rf "$WORK"' EXIT
# main_window, eventually_window, off_switches, pixel, eventually, switches_off, pixel_is: finding
# the window and reading it from a screenshot.
# shellcheck source=../shell/window_pixels.sh
. "$(dirname "$0")/../shell/window_pixels.sh"
# stop_program, wait_for, wait_exit: the program under test.
# shellcheck source=../shell/program_runs.sh
. "$(dirname "$0")/../shell/program_runs.sh"

fail() { echo "FAIL [$current]: $*"; return 1; }

# The window a case types into (xev), if one runs.
SINK=
stop_sink() {
  if [ -n "$SINK" ]; then kill "$SINK" 2>/dev/null; wait "$SINK" 2>/dev/null; fi
  SINK=
}

# A private data folder for the next run: sets T, D (data folder), L (log file).
fresh_home() {
  T=$(mktemp -d "$WORK/case.XXXXXX")
  export XDG_DATA_HOME="$T/data"
  D="$XDG_DATA_HOME/Nudgewell"
  L="$D/logs/nudgewell.log"
}

# in_order FILE TEXT...: each text on a later line than the one before.
in_order() {
  local f=$1 n=0 m p
  shift
  for p in "$@"; do
    m=$(awk -v n="$n" -v p="$p" 'NR>n && index($0,p) {print NR; exit}' "$f")
    [ -n "$m" ] || { fail "missing or out of order in $(basename "$f"): $p"; return 1; }
    n=$m
  done
}

pointer() { xdotool getmouselocation 2>/dev/null | awk '{print $1, $2}'; }

# at_level FILE LEVEL LOGGER TEXT...: each text is a whole record of that logger at that level.
at_level() {
  local f=$1 level=$2 name=$3 p
  shift 3
  for p in "$@"; do
    awk -v l="$level " -v s=" - $name - $p" 'index($0, l) == 1 && length($0) >= length(s) &&
      substr($0, length($0) - length(s) + 1) == s {found = 1; exit} END {exit !found}' "$f" ||
      { fail "no $level record of $name: $p"; return 1; }
  done
}

# window_size WINDOW: "WxH" as the X server has it.
window_size() { xdotool getwindowgeometry "$1" | awk '/Geometry:/ {print $2}'; }

# wait_size WINDOW WxH SECONDS
wait_size() {
  local i
  for i in $(seq $(( $3 * 10 ))); do [ "$(window_size "$1")" = "$2" ] && return 0; sleep 0.1; done
  fail "window size $(window_size "$1"), not $2"
}

# iconic WINDOW: the window manager has minimised the window.
iconic() { xprop -id "$1" WM_STATE | grep -q Iconic; }

# ---------------------------------------------------------------- cases

case_help() {
  fresh_home
  local rc=0
  "$B" --help >"$T/out" 2>"$T/err" || rc=$?
  [ "$rc" -eq 0 ] || fail "--help exit status $rc" || return 1
  grep -qxF 'usage: glidestone [-h] [--debug]' "$T/out" || fail "usage line missing from the help" || return 1
  grep -qF 'Nudgewell - Automated input simulation' "$T/out" || fail "description missing" || return 1
  grep -qF -- '-h, --help' "$T/out" || fail "help option missing" || return 1
  grep -qF -- '--debug     Enable debug logging (logs to file and console)' "$T/out" || fail "--debug text missing" || return 1
  [ ! -s "$T/err" ] || fail "--help wrote to standard error" || return 1
  [ -d "$D" ] || fail "the data folder was not created before the command line was read" || return 1
  [ ! -e "$D/logs" ] || fail "--help created a logs folder" || return 1
}

case_usage_error() {
  fresh_home
  local rc=0
  "$B" --bogus x --deb >"$T/out" 2>"$T/err" || rc=$?
  [ "$rc" -eq 2 ] || fail "usage error exit status $rc" || return 1
  [ "$(cat "$T/err")" = "$(printf 'usage: glidestone [-h] [--debug]\nglidestone: error: unrecognized arguments: --bogus x')" ] ||
    fail "usage error text: $(cat "$T/err")" || return 1
  [ ! -s "$T/out" ] || fail "a usage error wrote to standard output" || return 1
  [ -d "$D" ] || fail "the data folder was not created" || return 1
  [ ! -e "$D/logs" ] || fail "a usage error created a logs folder" || return 1
  # A value given to an option that takes none, the help option included: status 2 and no help.
  local row args opt value
  for row in '--debug=1|--debug|1' '--help=x|-h/--help|x' '--he=1|-h/--help|1'; do
    IFS='|' read -r args opt value <<<"$row"
    rc=0
    "$B" "$args" >"$T/out" 2>"$T/err" || rc=$?
    [ "$rc" -eq 2 ] || fail "$args: exit status $rc, not 2" || return 1
    [ "$(cat "$T/err")" = "$(printf "usage: glidestone [-h] [--debug]\nglidestone: error: argument %s: ignored explicit argument '%s'" "$opt" "$value")" ] ||
      fail "$args: usage error text: $(cat "$T/err")" || return 1
    [ ! -s "$T/out" ] || fail "$args: wrote to standard output" || return 1
  done
  rc=0
  "$B" -platform offscreen >/dev/null 2>"$T/err2" || rc=$?
  [ "$rc" -eq 2 ] && grep -qF 'unrecognized arguments: -platform offscreen' "$T/err2" ||
    fail "a toolkit option was not a usage error (status $rc)" || return 1
}

case_data_folder_unusable() {
  fresh_home
  touch "$T/file"
  export XDG_DATA_HOME="$T/file/data"
  local rc=0
  "$B" --help >/dev/null 2>&1 || rc=$?
  [ "$rc" -eq 1 ] || fail "a data folder below a regular file: exit status $rc, not 1" || return 1
}

case_log_folder_unusable() {
  fresh_home
  mkdir -p "$D" && touch "$D/logs"
  local rc=0
  "$B" --debug >/dev/null 2>&1 || rc=$?
  [ "$rc" -eq 1 ] || fail "a regular file named logs: exit status $rc, not 1" || return 1
}

# Without an X display (DISPLAY unset, or naming a display that cannot be opened) the program says
# so in one line on standard error, with how to run it on a machine without one, and ends with 1
# before the toolkit starts; it writes nothing beyond what start-up writes (the data folder, and
# with --debug the log, which records the same line). --help and usage errors need no display.
case_no_display() {
  local n=600 row name value line rc
  while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
  local how='; on a machine without one, run it with scripts/x11-session.sh scripts/run.sh'
  # (set but empty: as good as unset)
  for row in "unset||Nudgewell needs an X display, and DISPLAY is not set$how" \
             "empty||Nudgewell needs an X display, and DISPLAY is not set$how" \
             "nowhere|:$n|Nudgewell needs an X display, and the display ':$n' cannot be opened$how"; do
    IFS='|' read -r name value line <<<"$row"
    current="case_no_display ($name)"
    no_display() { if [ "$name" = unset ]; then env -u DISPLAY "$@"; else DISPLAY=$value "$@"; fi; }
    fresh_home
    rc=0
    no_display env -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$B" >"$T/out" 2>"$T/err" || rc=$?
    [ "$rc" -eq 1 ] || fail "exit status $rc, not 1" || return 1
    [ "$(cat "$T/err")" = "glidestone: $line" ] || fail "standard error: $(head -c 600 "$T/err")" || return 1
    [ ! -s "$T/out" ] || fail "standard output: $(head -c 300 "$T/out")" || return 1
    [ -d "$D" ] && [ -z "$(find "$D" -mindepth 1)" ] || fail "the data folder holds: $(find "$D" -mindepth 1 | tr '\n' ' ')" || return 1

    fresh_home
    rc=0
    no_display env -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$B" --debug >"$T/out" 2>"$T/err" || rc=$?
    [ "$rc" -eq 1 ] || fail "--debug: exit status $rc, not 1" || return 1
    [ "$(cat "$T/err")" = "glidestone: $line" ] || fail "--debug: standard error: $(head -c 600 "$T/err")" || return 1
    at_level "$L" ERROR __main__ "$line" || return 1
    in_order "$L" "- __main__ - Debug mode: enabled" "- __main__ - $line" || return 1
    ! grep -q 'Unhandled exception\|Application initialized' "$L" || fail "--debug: the run went on: $(tail -1 "$L")" || return 1
    [ "$(cd "$D" && find . -mindepth 1 | sort | tr '\n' ' ')" = "./logs ./logs/nudgewell.log " ] ||
      fail "--debug: the data folder holds: $(find "$D" -mindepth 1 | tr '\n' ' ')" || return 1

    rc=0
    no_display "$B" --help >"$T/out" 2>"$T/err" || rc=$?
    [ "$rc" -eq 0 ] && grep -qxF 'usage: glidestone [-h] [--debug]' "$T/out" && [ ! -s "$T/err" ] ||
      fail "--help: exit status $rc, $(head -c 300 "$T/err")" || return 1
    rc=0
    no_display "$B" --bogus >"$T/out" 2>"$T/err" || rc=$?
    [ "$rc" -eq 2 ] && grep -qF 'glidestone: error: unrecognized arguments: --bogus' "$T/err" ||
      fail "usage error: exit status $rc, $(head -c 300 "$T/err")" || return 1
  done
}

# A plain run says nothing, writes nothing, and ends with 0 when its window is closed; five times
# in a row, so that a race at the end of the process shows.
case_plain_runs_end_when_the_window_closes() {
  local i
  for i in 1 2 3 4 5; do
    fresh_home
    "$B" >"$T/out" 2>"$T/err" &
    PID=$!
    main_window 60 >/dev/null || fail "run $i: no window titled Nudgewell" || return 1
    "$CLOSE" Nudgewell 30 || fail "run $i: the close helper found no window" || return 1
    wait_exit 30 || return 1
    [ "$RC" -eq 0 ] || fail "run $i: exit status $RC after the window was closed" || return 1
    [ ! -s "$T/out" ] || fail "run $i: standard output not empty" || return 1
    [ ! -e "$D/logs" ] || fail "run $i: a logs folder without --debug" || return 1
    [ ! -e "$D/preferences.json" ] || fail "run $i: preferences written" || return 1
  done
}

case_debug_start_up_log() {
  fresh_home
  "$B" --deb >"$T/out" 2>"$T/err" &
  PID=$!
  wait_for "$L" "Main screen displayed" 60 || return 1
  local w
  w=$(main_window 60) || fail "no window" || return 1
  xdotool getwindowgeometry "$w" | grep -q 'Geometry: 715x570' || fail "window size: $(xdotool getwindowgeometry "$w")" || return 1
  # The window manager is told that the user cannot change the size.
  local hints
  hints=$(xprop -id "$w" WM_NORMAL_HINTS)
  printf '%s' "$hints" | grep -q 'minimum size: 715 by 570' && printf '%s' "$hints" | grep -q 'maximum size: 715 by 570' ||
    fail "the window can be resized: $hints" || return 1
  # The theme's icon beside the program was found.
  xprop -id "$w" _NET_WM_ICON | grep -q 'Icon (16 x 16)' || fail "the window has no icon" || return 1
  "$CLOSE" Nudgewell 30 || fail "close helper" || return 1
  wait_exit 30 || return 1
  [ "$RC" -eq 0 ] || fail "exit status $RC" || return 1
  sed -n 1p "$L" | grep -qE '^INFO [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} - logger - Nudgewell DEBUG LOGGING ENABLED$' ||
    fail "first log line: $(sed -n 1p "$L")" || return 1
  sed -n 2p "$L" | grep -qF -- "- logger - Log file: $L" || fail "second log line: $(sed -n 2p "$L")" || return 1
  sed -n 3p "$L" | grep -qE -- '- logger - ={60}$' || fail "third log line" || return 1
  in_order "$L" "- __main__ - ============================================================" \
    "- __main__ - Nudgewell application starting" "- __main__ - Platform: Linux " "- __main__ - Debug mode: enabled" \
    "- __main__ - ============================================================" \
    "- __main__ - Application initialized" "- __main__ - Starting application" \
    "- automation_engine - Started 5 automation threads" \
    "- __main__ - Hotkey manager started" "- __main__ - First launch: Using system theme 'dark'" \
    "- __main__ - Preferences loaded: advanced_mode=False, theme=dark" "- __main__ - Main window created" \
    "- __main__ - Window resized to 715x570" "- __main__ - Main screen displayed" || return 1
  in_order "$L" "- automation_engine - AutomationState initialized" "- automation_engine - AutomationEngine initialized" \
    "- __main__ - Application initialized" || return 1
  at_level "$L" INFO __main__ "============================================================" "Nudgewell application starting" \
    "Platform: $(uname -s) $(uname -r)" "Debug mode: enabled" "Application initialized" "Starting application" \
    "Hotkey manager started" "First launch: Using system theme 'dark'" || return 1
  at_level "$L" DEBUG __main__ "Preferences loaded: advanced_mode=False, theme=dark" "Main window created" \
    "Window resized to 715x570" "Main screen displayed" || return 1
  [ "$(grep -c -- '- __main__ - ============================================================$' "$L")" -eq 2 ] ||
    fail "the banner does not have its two rules" || return 1
  in_order "$L" "- hotkey_manager - Hotkey listener started via " "- __main__ - Hotkey manager started" || return 1
  ! grep -q $'\x1b' "$L" || fail "escape sequences in the log file" || return 1
  grep -qF $'\x1b[32m[INFO]\x1b[0m ' "$T/out" || fail "no coloured tag on standard output" || return 1
  [ ! -e "$D/preferences.json" ] || fail "preferences written" || return 1
}

# With standard output closed, the log file must not take its place.
case_closed_standard_output() {
  fresh_home
  "$B" --debug >&- 2>/dev/null &
  PID=$!
  wait_for "$L" "Main screen displayed" 60 || return 1
  "$CLOSE" Nudgewell 30 || fail "close helper" || return 1
  wait_exit 30 || return 1
  [ "$RC" -eq 0 ] || fail "exit status $RC" || return 1
  ! grep -q $'\x1b' "$L" || fail "console lines landed in the log file" || return 1
}

# glidestone --debug | head -1: once the reader has gone every console line fails; the program
# goes on, the log file gets every record, and closing the window still ends it with status 0.
case_debug_output_reader_goes_away() {
  fresh_home
  mkfifo "$T/console"
  head -1 <"$T/console" >"$T/first" &
  local reader=$!
  "$B" --debug >"$T/console" 2>"$T/err" &
  PID=$!
  wait "$reader"
  grep -qF 'DEBUG LOGGING ENABLED' "$T/first" || fail "first console line: $(cat "$T/first")" || return 1
  wait_for "$L" "Main screen displayed" 60 || return 1
  # Records written after the reader had gone.
  xdotool key ctrl+shift+u
  wait_for "$L" "Automation started via hotkey" 60 || return 1
  xdotool key ctrl+shift+k
  wait_for "$L" "Automation stopped via hotkey" 60 || return 1
  kill -0 "$PID" 2>/dev/null || fail "the program ended once its console reader had gone" || return 1
  grep -qF 'cannot write to standard output' "$T/err" || fail "no failed console write was reported: $(head -c 300 "$T/err")" || return 1
  "$CLOSE" Nudgewell 30 || fail "close helper" || return 1
  wait_exit 30 || return 1
  [ "$RC" -eq 0 ] || fail "exit status $RC (141 is the broken pipe signal)" || return 1
  in_order "$L" "- logger - Nudgewell DEBUG LOGGING ENABLED" "- __main__ - Nudgewell application starting" \
    "- __main__ - Starting application" "- __main__ - Main screen displayed" \
    "- hotkey_manager - Hotkey triggered: Ctrl+Shift+U (Start)" "- __main__ - Automation started via hotkey" \
    "- hotkey_manager - Hotkey triggered: Ctrl+Shift+K (Stop)" "- __main__ - Automation stopped via hotkey" || return 1
}

# Hostile preferences files never stop a start: a value nested 100 000 levels deep is left out
# (the rest of the record is used), while a FIFO, a link to /dev/zero and a 20 MB file are refused
# like an unreadable file. The window opens, closing it ends the program with 0, and the file is
# left as it was.
case_hostile_preferences_files() {
  local kind
  for kind in deep fifo zero big; do
    current="case_hostile_preferences_files ($kind)"
    fresh_home
    mkdir -p "$D"
    local P="$D/preferences.json"
    case $kind in
      deep) printf '{"theme": "light", "deep": %s%s}' "$(head -c 100000 /dev/zero | tr '\0' '[')" \
              "$(head -c 100000 /dev/zero | tr '\0' ']')" >"$P" ;;
      fifo) mkfifo "$P" ;;
      zero) ln -s /dev/zero "$P" ;;
      big) printf '{"theme": "light", "padding": "%s"}' "$(head -c 20000000 /dev/zero | tr '\0' x)" >"$P" ;;
    esac
    [ "$kind" = deep ] || [ "$kind" = big ] && cp "$P" "$T/stored.json"
    "$B" --debug >"$T/out" 2>"$T/err" &
    PID=$!
    wait_for "$L" "Main screen displayed" 60 || return 1
    "$CLOSE" Nudgewell 30 || fail "$kind: close helper" || return 1
    wait_exit 30 || return 1
    [ "$RC" -eq 0 ] || fail "$kind: exit status $RC" || return 1
    case $kind in
      deep)
        at_level "$L" WARNING storage_manager "Preference 'deep' nests more than 100 levels deep and is left out" || return 1
        at_level "$L" INFO storage_manager "Preferences loaded: {'theme': 'light'}" || return 1
        at_level "$L" DEBUG __main__ "Preferences loaded: advanced_mode=False, theme=light" || return 1 ;;
      fifo) [ -p "$P" ] || fail "fifo: the FIFO was replaced" || return 1 ;;
      zero) [ "$(readlink "$P")" = /dev/zero ] || fail "zero: the link was replaced" || return 1 ;;
    esac
    case $kind in
      fifo|zero|big)
        grep -qE "^ERROR .* - storage_manager - Failed to load preferences: .*preferences.json is (not a regular file|larger than 16777216 bytes), returning empty dict$" "$L" ||
          fail "$kind: no ERROR line for the refused file" || return 1 ;;
    esac
    if [ "$kind" = deep ] || [ "$kind" = big ]; then
      cmp -s "$P" "$T/stored.json" || fail "$kind: the preferences file was rewritten" || return 1
    fi
  done
}

# Ctrl+Shift+U starts the simulation (pointer movement on in the stored preferences) and
# minimises the window; Ctrl+Shift+K stops it; Ctrl+Shift+0 ends the process with status 0.
case_hotkeys_drive_the_pointer_and_the_emergency_stop_ends_the_process() {
  fresh_home
  mkdir -p "$D"
  printf '{\n  "enable_mouse_movement": true,\n  "mouse_intensity": 2,\n  "theme": "dark"\n}' >"$D/preferences.json"
  cp "$D/preferences.json" "$T/stored.json"
  "$B" --debug >"$T/out" 2>"$T/err" &
  PID=$!
  wait_for "$L" "Main screen displayed" 60 || return 1
  local w
  w=$(main_window 60) || fail "no window" || return 1
  sleep 0.5

  xdotool key ctrl+shift+u
  wait_for "$L" "Window minimized" 60 || return 1
  eventually 30 iconic "$w" || fail "the window is not minimised: $(xprop -id "$w" WM_STATE)" || return 1
  local positions="" p i
  for i in $(seq 240); do
    p=$(pointer)
    positions="$positions$p"$'\n'
    [ "$(printf '%s' "$positions" | sort -u | wc -l)" -ge 4 ] && break
    sleep 0.25
  done
  [ "$(printf '%s' "$positions" | sort -u | wc -l)" -ge 4 ] || fail "the pointer did not move: $(printf '%s' "$positions" | sort -u | tr '\n' ';')" || return 1

  xdotool key ctrl+shift+k
  wait_for "$L" "Automation stopped via hotkey" 60 || return 1
  sleep 1
  positions=""
  for i in $(seq 8); do positions="$positions$(pointer)"$'\n'; sleep 0.25; done
  [ "$(printf '%s' "$positions" | sort -u | wc -l)" -eq 1 ] || fail "the pointer moved after the stop: $(printf '%s' "$positions" | sort -u | tr '\n' ';')" || return 1

  xdotool key ctrl+shift+0
  wait_exit 30 || return 1
  [ "$RC" -eq 0 ] || fail "emergency stop exit status $RC" || return 1
  in_order "$L" "- hotkey_manager - Hotkey triggered: Ctrl+Shift+U (Start)" "- automation_engine - Automation started" \
    "- __main__ - Automation started via hotkey" "- __main__ - Window minimized" \
    "- hotkey_manager - Hotkey triggered: Ctrl+Shift+K (Stop)" "- automation_engine - Automation stopped" \
    "- __main__ - Automation stopped via hotkey" "- __main__ - Window minimized" \
    "- hotkey_manager - Hotkey triggered: Ctrl+Shift+0 (Emergency Shutdown)" \
    "- hotkey_manager - Emergency shutdown initiated - force quitting application" \
    "- automation_engine - Automation shutdown - application marked inactive" \
    "- hotkey_manager - Hotkey listener stopped (listener)" "- __main__ - Emergency shutdown triggered" || return 1
  grep -qE '^WARNING .* - hotkey_manager - Hotkey triggered: Ctrl\+Shift\+0 \(Emergency Shutdown\)$' "$L" || fail "emergency line level" || return 1
  grep -qE '^CRITICAL .* - hotkey_manager - Emergency shutdown initiated - force quitting application$' "$L" || fail "critical line" || return 1
  at_level "$L" WARNING __main__ "Emergency shutdown triggered" || return 1
  at_level "$L" INFO __main__ "Automation started via hotkey" "Automation stopped via hotkey" || return 1
  at_level "$L" DEBUG __main__ "Window minimized" || return 1
  ! grep -q '^ERROR ' "$L" || fail "an error line: $(grep '^ERROR ' "$L" | head -1)" || return 1
  cmp -s "$D/preferences.json" "$T/stored.json" || fail "the preferences file was rewritten" || return 1
  grep -q 'Mouse move: ' "$L" || fail "no pointer move in the log" || return 1
}

# Closing the window while the simulation moves the pointer and types ends the process at once
# with status 0 and saves nothing; three times, so that a race between the exit and busy workers
# shows.
case_closing_while_running_ends_the_process() {
  local i p1 p2
  for i in 1 2 3; do
    fresh_home
    mkdir -p "$D"
    printf '{\n  "enable_mouse_movement": true,\n  "mouse_intensity": 2,\n  "enable_keyboard_activity": true,\n  "keyboard_intensity": 2,\n  "theme": "dark"\n}' >"$D/preferences.json"
    cp "$D/preferences.json" "$T/stored.json"
    "$B" --debug >"$T/out" 2>"$T/err" &
    PID=$!
    wait_for "$L" "Main screen displayed" 60 || return 1
    sleep 0.3
    xdotool key ctrl+shift+u
    wait_for "$L" "Mouse move: " 60 || return 1
    "$CLOSE" Nudgewell 30 || fail "run $i: close helper" || return 1
    wait_exit 30 || return 1
    [ "$RC" -eq 0 ] || fail "run $i: exit status $RC after closing a running simulation" || return 1
    p1=$(pointer); sleep 0.6; p2=$(pointer)
    [ "$p1" = "$p2" ] || fail "run $i: the pointer moved after the process ended ($p1 -> $p2)" || return 1
    ! grep -q '^ERROR ' "$L" || fail "run $i: an error line: $(grep '^ERROR ' "$L" | head -1)" || return 1
    cmp -s "$D/preferences.json" "$T/stored.json" || fail "run $i: the preferences file was rewritten" || return 1
  done
}

# Ctrl+Shift+U pressed again and again from the moment the program starts, with a large
# preferences file to widen the time between the hotkeys' start and the window's creation: some
# presses arrive before the window exists. They start the simulation and crash nothing. Each press
# is a whole chord (xdotool ends after its last release) and the presses stop between two chords,
# so no key stays down on the server for the checks that follow.
case_hotkey_during_start_up() {
  local attempt keys held
  for attempt in 1 2 3; do
    fresh_home
    mkdir -p "$D"
    printf '{"theme": "dark", "padding": "%s"}' "$(head -c 1000000 /dev/zero | tr '\0' x)" >"$D/preferences.json"
    : >"$T/pressing"
    (
      n=0
      while [ -e "$T/pressing" ] && [ "$n" -lt 2000 ]; do xdotool key ctrl+shift+u 2>/dev/null; n=$((n + 1)); done
    ) &
    keys=$!
    "$B" --debug >/dev/null 2>&1 &
    PID=$!
    wait_for "$L" "Main screen displayed" 60 || { rm -f "$T/pressing"; wait "$keys"; return 1; }
    rm -f "$T/pressing"
    wait "$keys"
    held=$("$KEYS_DOWN") || fail "cannot read the keyboard's state" || return 1
    [ -z "$held" ] || fail "keys left down after the presses: $(printf '%s' "$held" | tr '\n' ' ')" || return 1
    # Presses after the window's creation minimise it: look for it mapped or not.
    xdotool search --name '^Nudgewell$' >/dev/null 2>&1 || fail "no window after early hotkeys" || return 1
    kill -0 "$PID" 2>/dev/null || fail "the program ended" || return 1
    "$CLOSE" Nudgewell 30 || fail "close helper" || return 1
    wait_exit 30 || return 1
    [ "$RC" -eq 0 ] || fail "exit status $RC" || return 1
    ! grep -q '^ERROR ' "$L" || fail "an error line: $(grep '^ERROR ' "$L" | head -1 | cut -c1-200)" || return 1
    # Did a press arrive before the window was created?
    if awk '/Main window created/ {exit} {print}' "$L" | grep -qF "Automation started via hotkey"; then
      return 0
    fi
  done
  fail "no hotkey arrived before the window was created in three starts"
}

# A click on the Mouse Movement switch (the second switch from the top, after Advanced Mode)
# saves it at once; the next start shows it on.
case_a_switch_click_is_saved_and_shown_at_the_next_start() {
  fresh_home
  mkdir -p "$D"
  printf '{\n  "theme": "dark"\n}' >"$D/preferences.json"
  "$B" --debug >"$T/out" 2>"$T/err" &
  PID=$!
  wait_for "$L" "Main screen displayed" 60 || return 1
  local w switches target x y
  w=$(main_window 60) || fail "no window" || return 1
  eventually 30 switches_off "$w" 7 || fail "not seven switches off at the first start: $(off_switches "$w" | tr '\n' ';')" || return 1
  switches=$(off_switches "$w")
  target=$(printf '%s\n' "$switches" | sed -n 2p)
  x=${target% *}; y=${target#* }
  xdotool mousemove --window "$w" "$x" "$y" click 1
  wait_for "$D/preferences.json" '"enable_mouse_movement": true' 30 || return 1
  wait_for "$L" "Setting changed: enable_mouse_movement=True" 30 || return 1
  at_level "$L" INFO __main__ "Setting changed: enable_mouse_movement=True" || return 1
  at_level "$L" DEBUG __main__ "Preferences saved" || return 1
  grep -qF '"enable_clicks": false' "$D/preferences.json" || fail "the other switches were not saved with it" || return 1
  "$CLOSE" Nudgewell 30 || fail "close helper" || return 1
  wait_exit 30 || return 1
  [ "$RC" -eq 0 ] || fail "exit status $RC" || return 1

  # The pointer away from the switch, whose knob would show its hover colour.
  xdotool mousemove 0 0
  "$B" >"$T/out2" 2>"$T/err2" &
  PID=$!
  w=$(main_window 60) || fail "no window at the second start" || return 1
  eventually 30 pixel_is "$w" "$x" "$y" "#FFFFFF" || fail "the switch is not shown on at the next start: $(pixel "$w" "$x" "$y")" || return 1
  eventually 30 switches_off "$w" 6 || fail "not six switches off at the next start" || return 1
  "$CLOSE" Nudgewell 30 || fail "close helper" || return 1
  wait_exit 30 || return 1
  [ "$RC" -eq 0 ] || fail "exit status $RC at the second start" || return 1
  ! grep -q '^ERROR ' "$L" || fail "an error line: $(grep '^ERROR ' "$L" | head -1)" || return 1
}

# The Advanced Mode switch (the topmost) resizes the real window to 750x780 and is saved; the next
# start opens at that size.
case_the_advanced_view_resizes_the_window_and_the_next_start_opens_at_its_size() {
  fresh_home
  "$B" --debug >"$T/out" 2>"$T/err" &
  PID=$!
  wait_for "$L" "Main screen displayed" 60 || return 1
  local w target
  w=$(main_window 60) || fail "no window" || return 1
  wait_size "$w" 715x570 30 || return 1
  eventually 30 switches_off "$w" 7 || fail "not seven switches off at the first start" || return 1
  target=$(off_switches "$w" | sed -n 1p)
  [ -n "$target" ] || fail "no switch found" || return 1
  xdotool mousemove --window "$w" ${target% *} ${target#* } click 1
  wait_for "$D/preferences.json" '"advanced_mode": true' 30 || return 1
  wait_size "$w" 750x780 30 || return 1
  xprop -id "$w" WM_NORMAL_HINTS | grep -q 'maximum size: 750 by 780' || fail "the window can be resized in the advanced view" || return 1
  in_order "$L" "- __main__ - Advanced mode enabled" "- __main__ - Preferences saved" "- __main__ - Window resized to 750x780" || return 1
  ! grep -qF '"activity_level"' "$D/preferences.json" || fail "the advanced view stored an activity level" || return 1
  "$CLOSE" Nudgewell 30 || fail "close helper" || return 1
  wait_exit 30 || return 1
  [ "$RC" -eq 0 ] || fail "exit status $RC" || return 1

  "$B" --debug >"$T/out2" 2>"$T/err2" &
  PID=$!
  w=$(main_window 60) || fail "no window at the second start" || return 1
  wait_size "$w" 750x780 30 || return 1
  wait_for "$L" "Preferences loaded: advanced_mode=True, theme=dark" 30 || return 1
  "$CLOSE" Nudgewell 30 || fail "close helper" || return 1
  wait_exit 30 || return 1
  [ "$RC" -eq 0 ] || fail "exit status $RC at the second start" || return 1
  [ "$(grep -c -- '- __main__ - Window resized to 715x570' "$L")" -eq 1 ] ||
    fail "the window was not opened at the stored size at the second start" || return 1
}

# where WINDOW: "X Y W H" of the window's inside on the screen, as the X server has it.
where() { xwininfo -id "$1" | awk '/Absolute upper-left X/ {x = $NF} /Absolute upper-left Y/ {y = $NF}
  /^ *Width:/ {w = $NF} /^ *Height:/ {h = $NF} END {print x, y, w, h}'; }

# The first-launch Setup Guide (macOS's, in a build of the program that offers it here) takes
# every input: a click on the main window's Start button beside it does nothing. Yet the main
# window closed through the window manager ends the program as any close does: status 0, no key
# down, nothing stored, so the guide opens again at the next start. Two roads: the close button of
# the main window's title bar, and a pager's close request to the window manager.
case_closing_the_main_window_over_the_setup_guide_ends_the_program() {
  local road w g mx my mw mh gx top bx by offered held
  for road in title-bar pager; do
    current="case_closing_the_main_window_over_the_setup_guide_ends_the_program ($road)"
    fresh_home
    mkdir -p "$D"
    printf '{\n  "theme": "dark"\n}' >"$D/preferences.json"
    cp "$D/preferences.json" "$T/stored.json"
    "$GUIDE" --debug >"$T/out" 2>"$T/err" &
    PID=$!
    wait_for "$L" "First launch detected, showing onboarding wizard" 60 || return 1
    w=$(main_window 60) || fail "no main window" || return 1
    g=$(eventually_window '^Setup Guide$' 60) || fail "no Setup Guide" || return 1
    read -r mx my mw mh <<<"$(where "$w")"
    read -r gx _ <<<"$(where "$g")"
    # The Start button's left end (40, 500 inside the basic view) lies left of the guide.
    [ $((mx + 40)) -lt $((gx - 2)) ] || fail "the Start button is under the guide (main at $mx, guide at $gx)" || return 1
    xdotool mousemove $((mx + 40)) $((my + 500)) click 1
    case $road in
      title-bar)
        # Openbox puts the close button at the right end of the title bar, half a bar's height
        # from the frame's right edge.
        top=$(xprop -id "$w" _NET_FRAME_EXTENTS | awk -F'[=,]' '{print $4 + 0}')
        [ "$top" -gt 0 ] || fail "the main window has no title bar" || return 1
        bx=$((mx + mw + 1 - top / 2)); by=$((my - top / 2))
        xdotool mousemove "$bx" "$by" click 1 ;;
      pager) "$CLOSE" --wm Nudgewell 30 || fail "close helper" || return 1 ;;
    esac
    if ! wait_exit 30; then
      ! grep -q 'via UI' "$L" || fail "the click on the Start button beside the guide reached it (the window was minimised)"
      return 1
    fi
    [ "$RC" -eq 0 ] || fail "exit status $RC after the main window was closed over the guide" || return 1
    held=$("$KEYS_DOWN") || fail "cannot read the keyboard's state" || return 1
    [ -z "$held" ] || fail "keys left down: $(printf '%s' "$held" | tr '\n' ' ')" || return 1
    cmp -s "$D/preferences.json" "$T/stored.json" || fail "the preferences file was written: $(cat "$D/preferences.json")" || return 1
    ! grep -q 'via UI\|Onboarding completed\|^ERROR ' "$L" ||
      fail "the click or the close reached further than it may: $(grep 'via UI\|Onboarding completed\|^ERROR ' "$L" | head -1)" || return 1

    offered=$(grep -c "First launch detected, showing onboarding wizard" "$L")
    "$GUIDE" --debug >"$T/out2" 2>"$T/err2" &
    PID=$!
    eventually_window '^Setup Guide$' 60 >/dev/null || fail "no Setup Guide at the next start" || return 1
    [ "$(grep -c "First launch detected, showing onboarding wizard" "$L")" -eq $((offered + 1)) ] ||
      fail "the next start did not offer the guide again" || return 1
    "$CLOSE" Nudgewell 30 || fail "close helper at the next start" || return 1
    wait_exit 30 || return 1
    [ "$RC" -eq 0 ] || fail "exit status $RC at the next start" || return 1
  done
}

# presses FILE: the key symbol of every key press xev wrote to FILE, one a line, in order.
presses() { awk '/^KeyPress event/ {p = 1; next} p && /keysym/ {sub(/.*keysym 0x[0-9a-f]+, /, ""); sub(/\).*/, ""); print; p = 0}' "$1"; }
# program_presses_after FILE N: how many presses after the first N came from the program (the
# test's own Ctrl left out).
program_presses_after() { presses "$1" | tail -n +$(( $2 + 1 )) | grep -vcx Control_L; }
has_program_presses_after() { [ "$(program_presses_after "$1" "$2")" -gt 0 ]; }
ctrl_pressed_after() { presses "$1" | tail -n +$(( $2 + 1 )) | grep -qx Control_L; }

# The user holds Ctrl for a few seconds while the typing worker types at High into the focused
# window: no key of the program reaches the window during the hold (under the user's Ctrl a typed
# letter is a shortcut, a typed capital K the program's own stop hotkey), no hotkey fires, and
# the typing goes on once Ctrl is up.
case_typing_waits_while_the_user_holds_ctrl() {
  fresh_home
  mkdir -p "$D"
  printf '{\n  "enable_keyboard_activity": true,\n  "keyboard_intensity": 2,\n  "theme": "dark"\n}' >"$D/preferences.json"
  "$B" --debug >"$T/out" 2>"$T/err" &
  PID=$!
  wait_for "$L" "Main screen displayed" 60 || return 1
  xev -event keyboard -name 'Nudgewell key sink' >"$T/xev" 2>&1 &
  SINK=$!
  local sink
  sink=$(eventually_window '^Nudgewell key sink$' 30) || fail "no key sink window" || return 1
  xdotool key ctrl+shift+u
  wait_for "$L" "Window minimized" 60 || return 1
  xdotool windowactivate --sync "$sink" || fail "cannot focus the key sink" || return 1
  local before
  before=$(presses "$T/xev" | wc -l)
  eventually 90 has_program_presses_after "$T/xev" "$before" || fail "no typed key reached the focused window" || return 1

  # The hold starts with a burst under way; its keys are counted from the test's Ctrl on.
  before=$(presses "$T/xev" | wc -l)
  xdotool keydown ctrl
  local held=0 start end
  if eventually 30 ctrl_pressed_after "$T/xev" "$before"; then
    start=$(presses "$T/xev" | awk -v n="$before" 'NR > n && $0 == "Control_L" {print NR; exit}')
    sleep 4
    end=$(presses "$T/xev" | wc -l)
    held=$(presses "$T/xev" | sed -n "$((start + 1)),${end}p" | grep -vcx Control_L)
  else
    held=-1
  fi
  xdotool keyup ctrl
  [ "$held" -ge 0 ] || fail "the held Ctrl did not reach the focused window" || return 1
  [ "$held" -eq 0 ] ||
    fail "$held keys of the program reached the window while Ctrl was held: $(presses "$T/xev" | sed -n "$((start + 1)),${end}p" | head -8 | tr '\n' ' ')" || return 1
  eventually 90 has_program_presses_after "$T/xev" "$end" || fail "the typing did not go on after Ctrl went up" || return 1
  [ "$(grep -c 'Hotkey triggered' "$L")" -eq 1 ] ||
    fail "a hotkey besides the start fired: $(grep 'Hotkey triggered' "$L" | tail -n +2 | head -3 | tr '\n' ' ')" || return 1
  "$CLOSE" Nudgewell 30 || fail "close helper" || return 1
  wait_exit 30 || return 1
  [ "$RC" -eq 0 ] || fail "exit status $RC" || return 1
  ! grep -q '^ERROR ' "$L" || fail "an error line: $(grep '^ERROR ' "$L" | head -1)" || return 1
}

# The server's key map, compared before and after a run.
key_map() { xkbcomp -xkb "$DISPLAY" - 2>/dev/null; }
map_changed_from() { ! key_map | cmp -s - "$1"; }

# SIGTERM, SIGINT and SIGHUP while the typing worker types at High under a layout without the
# Latin letters it types (Russian), so that it has put letters on spare key codes: the process ends
# by that signal, after which the key map is the one before it started and no key is down, and the
# log tells why it ended. SIGINT reaches a program started from a terminal; a background job
# ignores it, so the program runs with its default action (env --default-signal).
case_end_signals_put_the_key_map_back() { under_a_russian_layout end_signals_while_typing; }

# The same with --debug and a standard output that nobody reads: a full pipe, on which every
# console line waits for ever. The key map is put back and the keys released before anything
# waits on the console, and the process ends by the signal once the bound of its orderly end has
# passed.
case_end_signals_with_a_full_console_pipe() { under_a_russian_layout end_signals_while_typing full; }

# under_a_russian_layout FUNCTION ARGS...: runs the function with the keyboard layout switched to
# Russian, and switches it back.
under_a_russian_layout() {
  local layout status
  layout=$(setxkbmap -query | awk '/^layout:/ {print $2}')
  setxkbmap ru || fail "cannot switch the keyboard layout to ru" || return 1
  "$@"
  status=$?
  setxkbmap "${layout:-us}"
  return $status
}

start_by_hotkey() {
  grep -qF "Automation started via hotkey" "$L" 2>/dev/null && return 0
  xdotool key ctrl+shift+u
  sleep 1
  grep -qF "Automation started via hotkey" "$L" 2>/dev/null
}

# end_signals_while_typing [full]: with "full", standard output is a pipe that a reader drains
# until the typing has begun and that is then filled up, its reader holding it open without
# reading.
end_signals_while_typing() {
  local console=${1:-} name=$current row sig code held drain status
  for row in TERM:143 INT:130 HUP:129; do
    sig=${row%:*}; code=${row#*:}
    current="$name (SIG$sig)"
    fresh_home
    mkdir -p "$D"
    printf '{\n  "enable_keyboard_activity": true,\n  "keyboard_intensity": 2,\n  "theme": "dark"\n}' >"$D/preferences.json"
    key_map >"$T/before.xkb"
    [ -s "$T/before.xkb" ] || fail "cannot read the key map" || return 1
    if [ -n "$console" ]; then
      mkfifo "$T/console"
      exec 7<>"$T/console"
      cat <"$T/console" >"$T/out" 7<&- &
      drain=$!
      env --default-signal=INT "$B" --debug >"$T/console" 2>"$T/err" 7<&- &
    else
      env --default-signal=INT "$B" --debug >"$T/out" 2>"$T/err" &
    fi
    PID=$!
    end_signal_while_typing
    status=$?
    if [ -n "$console" ]; then
      kill "$drain" 2>/dev/null
      wait "$drain" 2>/dev/null
      exec 7<&-
    fi
    [ "$status" -eq 0 ] || return 1
  done
}

# end_signal_while_typing: sig, code, console and drain as end_signals_while_typing sets them.
end_signal_while_typing() {
  wait_for "$L" "Main screen displayed" 60 || return 1
  # xdotool lends itself a spare key code for the U the layout lacks and takes it back at once;
  # a listener that reads the key map in between may miss one press, so it presses until the
  # start arrives (a start while running changes nothing).
  eventually 60 start_by_hotkey || fail "Ctrl+Shift+U did not start the simulation" || return 1
  # Once the session has begun, a change of the key map is the typing's (xdotool has put back
  # the key code it lent itself for the hotkey's letter).
  wait_for "$L" "Starting typing session" 60 || return 1
  if [ -n "$console" ]; then
    kill "$drain"
    wait "$drain" 2>/dev/null
    # Byte by byte until the pipe takes no more.
    if LC_ALL=C dd if=/dev/zero of="$T/console" bs=1 count=1048576 oflag=nonblock 2>"$T/dd"; then
      fail "the console pipe took a whole MiB"
      return 1
    fi
    grep -qF 'Resource temporarily unavailable' "$T/dd" || fail "filling the console pipe: $(cat "$T/dd")" || return 1
  fi
  eventually 60 map_changed_from "$T/before.xkb" || fail "no letter was put on a spare key code" || return 1
  kill -"$sig" "$PID"
  wait_exit 30 || return 1
  [ "$RC" -eq "$code" ] || fail "exit status $RC, not $code (ended by SIG$sig)" || return 1
  held=$("$KEYS_DOWN") || fail "cannot read the keyboard's state" || return 1
  [ -z "$held" ] || fail "keys left down: $(printf '%s' "$held" | tr '\n' ' ')" || return 1
  key_map | cmp -s - "$T/before.xkb" ||
    fail "the key map differs from the one before the start: $(key_map | diff "$T/before.xkb" - | grep '^[<>]' | head -3 | tr '\n' ' ')" || return 1
  # With the console full, what the log file got depends on which thread waited on it first.
  [ -z "$console" ] || return 0
  at_level "$L" WARNING __main__ "SIG$sig received - stopping automation and ending the process" || return 1
  in_order "$L" "- __main__ - SIG$sig received - stopping automation and ending the process" \
    "- automation_engine - Automation shutdown - application marked inactive" \
    "- hotkey_manager - Hotkey listener stopped (listener)" || return 1
  ! grep -q '^ERROR ' "$L" || fail "an error line: $(grep '^ERROR ' "$L" | head -1)" || return 1
}

run_case() {
  current=$1
  if "$1"; then
    passed=$((passed + 1))
    echo "ok   $1"
  else
    failed=$((failed + 1))
  fi
  stop_program
  stop_sink
}

run_case case_help
run_case case_usage_error
run_case case_data_folder_unusable
run_case case_log_folder_unusable
run_case case_no_display
run_case case_plain_runs_end_when_the_window_closes
run_case case_debug_start_up_log
run_case case_closed_standard_output
run_case case_debug_output_reader_goes_away
run_case case_hostile_preferences_files
run_case case_hotkeys_drive_the_pointer_and_the_emergency_stop_ends_the_process
run_case case_closing_while_running_ends_the_process
run_case case_hotkey_during_start_up
run_case case_a_switch_click_is_saved_and_shown_at_the_next_start
run_case case_the_advanced_view_resizes_the_window_and_the_next_start_opens_at_its_size
run_case case_closing_the_main_window_over_the_setup_guide_ends_the_program
run_case case_typing_waits_while_the_user_holds_ctrl
run_case case_end_signals_put_the_key_map_back
run_case case_end_signals_with_a_full_console_pipe

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
