#!/usr/bin/env bash
# Runs one command inside a private X session: Xvfb plus the openbox window manager.
# Usage: scripts/x11-session.sh [--no-wm] COMMAND [ARGS...]
# Both servers are stopped by pid afterwards; the command's exit status is returned.
set -u

wm=1
if [ "${1:-}" = "--no-wm" ]; then wm=0; shift; fi
[ $# -gt 0 ] || { echo "usage: $0 [--no-wm] COMMAND [ARGS...]" >&2; exit 2; }

# Pick a display number no server uses.
n=${NUDGEWELL_DISPLAY_BASE:-90}
while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
display=":$n"

Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp -noreset +extension RECORD +extension XTEST >/tmp/xvfb-$n.log 2>&1 &
xvfb_pid=$!
wm_pid=

cleanup() {
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null
  kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -f /tmp/xvfb-$n.log
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Wait until the server answers.
for _ in $(seq 1 100); do
  if DISPLAY="$display" xdpyinfo >/dev/null 2>&1; then break; fi
  if ! kill -0 "$xvfb_pid" 2>/dev/null; then
    echo "x11-session: Xvfb did not start:" >&2; cat /tmp/xvfb-$n.log >&2; exit 1
  fi
  sleep 0.1
done
DISPLAY="$display" xdpyinfo >/dev/null 2>&1 || { echo "x11-session: Xvfb did not answer" >&2; exit 1; }

if [ "$wm" = 1 ]; then
  DISPLAY="$display" openbox --sm-disable >/dev/null 2>&1 &
  wm_pid=$!
  # The window manager is ready once it has set _NET_SUPPORTING_WM_CHECK on the root window.
  for _ in $(seq 1 100); do
    if DISPLAY="$display" xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then break; fi
    sleep 0.1
  done
fi

DISPLAY="$display" "$@"
status=$?
exit $status
