#!/usr/bin/env bash
# The real Windows program under wine, run from the folder that runs as it is on a Windows machine,
# on the private X session: what its window shows, its icon, no set-up wizard at first launch, a
# switch click saved under the local app data folder and shown at the next start, the advanced
# view's size, the three hotkeys through the program's keyboard hook (sent as real keys on the X
# side) with real pointer movement, and how it ends, also by the close of its console; a fatal
# start-up error in a message box, and --help and usage errors from cmd.
#
# The program and the probe run on a wine desktop of the screen's size, as on a Windows machine,
# where the keyboard hook sees keys whichever window is in front (here: the desktop's X window
# takes the keys even while the program is minimised).
#
# Usage: glidestone_wine.sh GLIDESTONE_EXE WINDOW_PROBE_EXE BUILD_DIR
# Prints one line per failed check and a closing line "N passed, M failed"; exits 1 on a failure.
# Screenshots of the basic and the advanced view are left in BUILD_DIR/windows_shots.
set -u
EXE=$1
PROBE=$2
BUILD=$(cd "$3" && pwd)
HERE=$(cd "$(dirname "$0")" && pwd)
WINE_RUN="$HERE/../../cmake/wine-run.sh"
SHOTS="$BUILD/windows_shots"
ICONS=$(dirname "$EXE")
passed=0
failed=0
current=
PID=

[ -n "${DISPLAY:-}" ] || { echo "FAIL: no X display (run inside scripts/x11-session.sh)"; echo "0 passed, 1 failed"; exit 1; }
for tool in xdotool xprop import convert; do
  command -v "$tool" >/dev/null || { echo "FAIL: $tool is missing"; echo "0 passed, 1 failed"; exit 1; }
done
[ -f "$EXE" ] || { echo "FAIL: $EXE is missing"; echo "0 passed, 1 failed"; exit 1; }
WORK=$(mktemp -d)
# (A file the fatal start-up case put where the data folder's parent must be goes too.)
trap 'stop_program; rm -rf "$WORK"; [ -z "${local_app_data:-}" ] || rm -f "$local_app_data/Varnel" 2>/dev/null; true' EXIT
# shellcheck source=../shell/window_pixels.sh
. "$HERE/../shell/window_pixels.sh"
# shellcheck source=../shell/program_runs.sh
. "$HERE/../shell/program_runs.sh"

fail() { echo "FAIL [$current]: $*"; return 1; }
wine_do() { bash "$WINE_RUN" --wine "$BUILD" "$@"; }
# The probe writes Windows line endings.
probe() { wine_do "$PROBE" "$@" 2>/dev/null | tr -d '\r'; return "${PIPESTATUS[0]}"; }

# The program and the probe open on one wine desktop as large as the screen.
screen=$(xdpyinfo | awk '/dimensions:/ {print $2; exit}')
for program in glidestone.exe window_probe.exe; do
  wine_do reg add "HKCU\\Software\\Wine\\AppDefaults\\$program\\Explorer" /v Desktop /d Nudgewell /f >/dev/null 2>&1
done
wine_do reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Nudgewell /d "$screen" /f >/dev/null 2>&1

# The data folder under the local app data folder inside the prefix.
local_app_data=$(ls -d "$BUILD"/wineprefix/drive_c/users/*/AppData/Local 2>/dev/null | grep -v /Public/ | head -n 1)
[ -n "$local_app_data" ] || { echo "FAIL: no local app data folder in $BUILD/wineprefix"; echo "0 passed, 1 failed"; exit 1; }
D="$local_app_data/Varnel/Nudgewell"
L="$D/logs/nudgewell.log"

start_program() {
  wine_do "$EXE" "$@" >"$WORK/out" 2>&1 &
  PID=$!
}

# client_size: "W H" of the program's client area as Windows has it.
client_size() { probe info Nudgewell | awk '/^client / {print $2, $3}'; }
client_is() { [ "$(client_size)" = "$1" ]; }
minimised() { probe info Nudgewell | grep -qx 'minimised 1'; }
pointer() { xdotool getmouselocation 2>/dev/null | awk '{print $1, $2}'; }
pointer_left() { [ "$(pointer)" != "$1" ]; }

# key_caps WINDOW: the widths of the three key caps of the first shortcut, read from the first
# rows that cross three caps (their fill is #1A1A1A in the dark theme) below their rounded tops.
key_caps() {
  import -window "$1" "$WORK/caps.png" 2>/dev/null || return 1
  convert "$WORK/caps.png" -depth 8 txt:- | awk '
    NR > 1 { split($1, p, /[,:]/); y = p[2] + 0
      if (y != cy) { finish(); cy = y }
      if ($3 == "#1A1A1A") len++; else { if (len >= 12) runs = runs " " len; len = 0 } }
    function finish(  n, w, i, sum) {
      if (len >= 12) runs = runs " " len
      n = split(runs, w, " ")
      if (n == 3 && seen < 8) { seen++; sum = w[1] + w[2] + w[3]; if (sum > best) { best = sum; out = w[1] " " w[2] " " w[3] } }
      runs = ""; len = 0 }
    END { finish(); print out }'
}

# icon_matches WINDOW ICO SIZE: the window's icon on the X side (_NET_WM_ICON, which wine sets
# from the icon the program gave its window) holds a SIZE x SIZE image equal to that size's image
# of the .ico file, up to rounding of the colours.
icon_matches() {
  local frame
  frame=$(convert "$2" -format '%p %w\n' info: 2>/dev/null | awk -v s="$3" '$2 == s {print $1; exit}')
  [ -n "$frame" ] || { echo "the icon file has no ${3}px image"; return 1; }
  convert "$2[$frame]" -depth 8 rgba:- | od -An -v -tu1 -w4 >"$WORK/ico.txt"
  xprop -id "$1" -notype 32c _NET_WM_ICON 2>/dev/null | sed 's/^[^=]*=//' | tr ',' '\n' | tr -d ' ' |
    awk -v s="$3" '
      NF { v[n++] = $1 }
      END { i = 0
        while (i + 1 < n) { w = v[i]; h = v[i + 1]; if (w == s && h == s) { for (k = 0; k < w * h; k++) print v[i + 2 + k]; exit } i += 2 + w * h } }' >"$WORK/x_icon.txt"
  [ "$(grep -c . "$WORK/x_icon.txt")" -eq $(( $3 * $3 )) ] || { echo "the window has no ${3}px icon"; return 1; }
  paste -d' ' "$WORK/x_icon.txt" "$WORK/ico.txt" | awk '
    { x = $1; a = int(x / 16777216); r = int(x / 65536) % 256; g = int(x / 256) % 256; b = x % 256
      if ($5 < 128 && a < 128) next
      n++; d = (r > $2 ? r - $2 : $2 - r) + (g > $3 ? g - $3 : $3 - g) + (b > $4 ? b - $4 : $4 - b) + (a > $5 ? a - $5 : $5 - a)
      if (d > 24) bad++ }
    END { if (n == 0 || bad > n / 20) { printf "%d of %d pixels differ\n", bad, n; exit 1 } }'
}

fresh_data() { rm -rf "$D"; }

# start_with PREFERENCES: the program started with --debug on a fresh data folder whose
# preferences.json holds PREFERENCES (backslash escapes such as \r\n stand for their characters),
# once its hotkeys listen and its window is up.
start_with() {
  fresh_data
  mkdir -p "$D"
  printf '%b' "$1" >"$D/preferences.json"
  start_program --debug
  wait_for "$L" "Hotkey listener started" 90 || return 1
  wait_for "$L" "Main screen displayed" 90 || return 1
  main_window 60 >/dev/null || fail "no window"
}

# no_key_left_down OWN: no key is down that the program typed and left. Ctrl and Shift (16, 17,
# 160-163) and OWN, the code of the test's own last key, are the test's: wine takes their releases
# only while one of its windows has the keyboard, which the ended program's may have had.
no_key_left_down() {
  probe keys >"$WORK/keys"
  local left
  left=$(sed 's/^keys down://' "$WORK/keys" | tr ' ' '\n' | grep -vxE "|16|17|160|161|162|163|$1" | tr '\n' ' ')
  [ -z "$left" ] || fail "keys left down: $left"
}

# First start: the window "Nudgewell" at 715x570 with the Windows variant of the screen (key caps
# in words), the icon from the program's icons, no set-up wizard and nothing of onboarding stored.
case_first_start() {
  fresh_data
  start_program --debug
  wait_for "$L" "Main screen displayed" 90 || return 1
  local w caps
  w=$(main_window 60) || fail "no window" || return 1
  eventually 30 client_is "715 570" || fail "client area $(client_size), not 715 570" || return 1
  eventually 30 switches_off "$w" 7 || fail "not seven switches off at the first start" || return 1
  caps=$(key_caps "$w")
  set -- $caps
  [ $# -eq 3 ] || fail "the first shortcut does not show three key caps ($caps)" || return 1
  # "Ctrl" and "Shift" are written out, so each is wider than the single letter's cap.
  [ "$1" -ge $(( $3 + 8 )) ] && [ "$2" -ge $(( $3 + 8 )) ] ||
    fail "the key caps are not the Windows ones in words (widths $caps)" || return 1
  local msg
  msg=$(icon_matches "$w" "$ICONS/icon_dark.ico" 32) || fail "32px window icon: $msg" || return 1
  msg=$(icon_matches "$w" "$ICONS/icon_dark.ico" 16) || fail "16px window icon: $msg" || return 1
  # A wizard would open 100 ms after the main screen: give it far longer.
  sleep 2
  [ "$(probe windows)" = "Nudgewell" ] || fail "other windows than the main one: $(probe windows | tr '\n' ';')" || return 1
  mkdir -p "$SHOTS"
  import -window "$w" "$SHOTS/basic.png" 2>/dev/null || fail "no screenshot" || return 1
  probe close Nudgewell || fail "the probe could not close the window" || return 1
  wait_exit 60 || return 1
  [ "$RC" -eq 0 ] || fail "exit status $RC after the close" || return 1
  ! grep -q onboarding "$D/preferences.json" 2>/dev/null || fail "onboarding was stored" || return 1
  ! grep -q '^ERROR ' "$L" || fail "an error line: $(grep '^ERROR ' "$L" | head -1)" || return 1
}

# A click on the Mouse Movement switch writes preferences.json under the local app data folder;
# the next start shows it on.
case_a_switch_click_is_saved_and_shown_at_the_next_start() {
  fresh_data
  start_program --debug
  wait_for "$L" "Main screen displayed" 90 || return 1
  local w target x y
  w=$(main_window 60) || fail "no window" || return 1
  eventually 30 switches_off "$w" 7 || fail "not seven switches off at the first start" || return 1
  target=$(off_switches "$w" | sed -n 2p)
  x=${target% *}; y=${target#* }
  xdotool mousemove --window "$w" "$x" "$y" click 1
  wait_for "$D/preferences.json" '"enable_mouse_movement": true' 30 || return 1
  grep -qF '"enable_clicks": false' "$D/preferences.json" || fail "the other switches were not saved with it" || return 1
  # Windows line endings in the file.
  grep -q $'\r$' "$D/preferences.json" || fail "preferences.json has no CR LF line endings" || return 1
  probe close Nudgewell || fail "the probe could not close the window" || return 1
  wait_exit 60 || return 1
  [ "$RC" -eq 0 ] || fail "exit status $RC" || return 1

  xdotool mousemove 0 0
  start_program
  w=$(main_window 90) || fail "no window at the second start" || return 1
  eventually 60 switches_off "$w" 6 || fail "not six switches off at the next start" || return 1
  eventually 30 pixel_is "$w" "$x" "$y" "#FFFFFF" || fail "the switch is not shown on at the next start: $(pixel "$w" "$x" "$y")" || return 1
  probe close Nudgewell || fail "the probe could not close the window" || return 1
  wait_exit 60 || return 1
  [ "$RC" -eq 0 ] || fail "exit status $RC at the second start" || return 1
}

# The Advanced Mode switch resizes the window to 750x780; the next start opens at that size.
case_the_advanced_view() {
  fresh_data
  start_program --debug
  wait_for "$L" "Main screen displayed" 90 || return 1
  local w target
  w=$(main_window 60) || fail "no window" || return 1
  eventually 30 switches_off "$w" 7 || fail "not seven switches off at the first start" || return 1
  target=$(off_switches "$w" | sed -n 1p)
  xdotool mousemove --window "$w" ${target% *} ${target#* } click 1
  wait_for "$D/preferences.json" '"advanced_mode": true' 30 || return 1
  eventually 30 client_is "750 780" || fail "client area $(client_size), not 750 780" || return 1
  xdotool mousemove 0 0
  sleep 1
  import -window "$w" "$SHOTS/advanced.png" 2>/dev/null || fail "no screenshot" || return 1
  probe close Nudgewell || fail "the probe could not close the window" || return 1
  wait_exit 60 || return 1
  [ "$RC" -eq 0 ] || fail "exit status $RC" || return 1

  start_program
  main_window 90 >/dev/null || fail "no window at the second start" || return 1
  eventually 30 client_is "750 780" || fail "client area $(client_size) at the next start, not 750 780" || return 1
  probe close Nudgewell || fail "the probe could not close the window" || return 1
  wait_exit 60 || return 1
  [ "$RC" -eq 0 ] || fail "exit status $RC at the second start" || return 1
}

# Ctrl+Shift+U starts the simulation through the keyboard hook (the window is minimised, the
# pointer moves and typing begins), Ctrl+Shift+K stops it, and after a second start Ctrl+Shift+0
# during typing ends the process with status 0 and none of the keys it typed left down.
case_hotkeys() {
  start_with '{\r\n  "enable_mouse_movement": true,\r\n  "mouse_intensity": 2,\r\n  "enable_keyboard_activity": true,\r\n  "keyboard_intensity": 2,\r\n  "theme": "dark"\r\n}' || return 1
  local from
  xdotool mousemove 100 100
  from=$(pointer)
  xdotool key ctrl+shift+u
  wait_for "$L" "Automation started via hotkey" 30 || return 1
  eventually 30 minimised || fail "the window was not minimised by the start hotkey" || return 1
  eventually 60 pointer_left "$from" || fail "the pointer did not move after Ctrl+Shift+U" || return 1
  wait_for "$L" "Starting typing session" 30 || return 1
  xdotool key ctrl+shift+k
  wait_for "$L" "Automation stopped via hotkey" 30 || return 1
  xdotool key ctrl+shift+u
  eventually 30 started_twice || fail "the second Ctrl+Shift+U did not start the simulation again" || return 1
  # The typing session that began goes on (it lasts minutes at High): a few keys more.
  sleep 2
  xdotool key ctrl+shift+0
  wait_exit 60 || return 1
  [ "$RC" -eq 0 ] || fail "exit status $RC after the emergency stop" || return 1
  grep -qF "Hotkey triggered: Ctrl+Shift+0 (Emergency Shutdown)" "$L" || fail "the emergency stop was not logged" || return 1
  # Ctrl, Shift and 0 are the test's own keys, pressed on the X side.
  no_key_left_down 48 || return 1
}

# Closing the console the program was started from, while it types: the close comes as Windows
# sends it (see console_close.h), the program ends in order with status 0xC000013A
# (STATUS_CONTROL_C_EXIT), the request and the simulation's stop are logged, and none of the keys
# it typed is left down.
case_closing_its_console_ends_it_in_order() {
  start_with '{\r\n  "enable_mouse_movement": true,\r\n  "enable_keyboard_activity": true,\r\n  "keyboard_intensity": 2,\r\n  "theme": "dark"\r\n}' || return 1
  xdotool key ctrl+shift+u
  wait_for "$L" "Automation started via hotkey" 30 || return 1
  wait_for "$L" "Starting typing session" 30 || return 1
  # A few keys typed.
  sleep 2
  probe close-console Nudgewell >"$WORK/console_close" || fail "the console's close was not answered" || return 1
  grep -qx 'exit status 0xC000013A' "$WORK/console_close" || fail "the program $(cat "$WORK/console_close")" || return 1
  wait_exit 30 || return 1
  grep -qF "CTRL_CLOSE_EVENT received - stopping automation and ending the process" "$L" ||
    fail "the request was not logged" || return 1
  grep -qF "Automation shutdown - application marked inactive" "$L" || fail "the simulation was not stopped" || return 1
  # Ctrl, Shift and U are the test's own keys.
  no_key_left_down 85 || return 1
}

# A fatal start-up error (status 1) shows its line in a message box titled "Nudgewell", as well as
# on standard error, and the process ends with status 1 only once the box is closed: a data
# folder that cannot be created (a file where its parent folder must be), a log that cannot be
# opened with --debug (a file named logs in the data folder).
case_a_fatal_start_up_error_shows_its_line_in_a_message_box() {
  local row what args line
  for row in 'data|cannot create the data folder|' 'logs|cannot set up logging|--debug'; do
    IFS='|' read -r what line args <<<"$row"
    current="case_a_fatal_start_up_error_shows_its_line_in_a_message_box ($what)"
    fresh_data
    rm -rf "$local_app_data/Varnel"
    if [ "$what" = data ]; then
      touch "$local_app_data/Varnel"
    else
      mkdir -p "$D" && touch "$D/logs"
    fi
    fatal_box "glidestone: $line" $args
    local ok=$?
    stop_program
    rm -rf "$local_app_data/Varnel"
    [ $ok -eq 0 ] || return 1
  done
}

# fatal_box LINE [ARGS...]: the program started with ARGS writes a line beginning with LINE to
# standard error, shows it in the box, waits for the box to be closed and then ends with status 1.
fatal_box() {
  local expected=$1 text stderr_line
  shift
  start_program "$@"
  eventually 60 box_shown || fail "no message box titled Nudgewell (output: $(head -c 300 "$WORK/out"))" || return 1
  text=$(probe text Nudgewell)
  stderr_line=$(tr -d '\r' <"$WORK/out" | grep -m1 -F -- "$expected")
  [ -n "$stderr_line" ] || fail "standard error lacks '$expected': $(head -c 300 "$WORK/out")" || return 1
  grep -qxF -- "$stderr_line" <<<"$text" || fail "the box does not show '$stderr_line' but: $text" || return 1
  kill -0 "$PID" 2>/dev/null || fail "the program ended before the box was closed" || return 1
  probe close Nudgewell || fail "the probe could not close the box" || return 1
  wait_exit 30 || return 1
  [ "$RC" -eq 1 ] || fail "exit status $RC after the box was closed, not 1" || return 1
}
# box_shown: the window titled Nudgewell has a line beginning with "glidestone: " in it.
box_shown() { probe text Nudgewell 2>/dev/null | grep -q '^glidestone: '; }

# From a console (cmd): --help prints the help there with status 0; a usage error prints its
# lines there with status 2. (wine hands a windowed program its console's handles, which Windows
# does not: there this passes with or without joining the console; console_test shows the join.)
case_help_and_usage_errors_from_a_console() {
  local row args status text win_exe
  win_exe=$(wine_do winepath -w "$EXE" 2>/dev/null | tr -d '\r')
  # The program's name is its file's, as Windows gives it.
  for row in '--help|0|usage: glidestone.exe [-h] [--debug]' \
    '--bogus|2|glidestone.exe: error: unrecognized arguments: --bogus'; do
    IFS='|' read -r args status text <<<"$row"
    current="case_help_and_usage_errors_from_a_console ($args)"
    local rc=0
    wine_do cmd /c "$win_exe" "$args" </dev/null >"$WORK/console" 2>&1 || rc=$?
    [ "$rc" -eq "$status" ] || fail "exit status $rc, not $status: $(head -c 300 "$WORK/console")" || return 1
    tr -d '\r' <"$WORK/console" | grep -qxF -- "$text" || fail "'$text' is not in what cmd showed: $(head -c 300 "$WORK/console")" || return 1
  done
}

# started_twice: the simulation was started by the hotkey a second time.
started_twice() { [ "$(grep -c "Automation started via hotkey" "$L")" -ge 2 ]; }

run_case() {
  current=$1
  if "$1"; then passed=$((passed + 1)); echo "ok   $1"; else failed=$((failed + 1)); fi
  stop_program
}

run_case case_first_start
run_case case_a_switch_click_is_saved_and_shown_at_the_next_start
run_case case_the_advanced_view
run_case case_hotkeys
run_case case_closing_its_console_ends_it_in_order
run_case case_a_fatal_start_up_error_shows_its_line_in_a_message_box
run_case case_help_and_usage_errors_from_a_console

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
