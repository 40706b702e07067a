#!/usr/bin/env bash
# Runs one command inside a private X session: Xvfb plus the openbox window manager.
# Usage: scripts/x11-session.sh [--no-wm] COMMAND [ARGS...]
#   --no-wm    no window manager, only the X server
#   -h, --help this text
# The command gets DISPLAY of a server this session started itself: Xvfb picks a free display
# number (-displayfd) and writes it only once it holds that number's sockets, so sessions started
# at the same moment each get a server of their own, or fail. Only this session's servers are
# stopped afterwards, by pid; the command's exit status is returned. The display is printed on
# standard error ("x11-session: DISPLAY=:N"), so the window can be looked at meanwhile
# (import -display :N -window root shot.png). SIGINT, SIGTERM and SIGHUP go on to the command; the
# servers run in a process group of their own, so a terminal's Ctrl+C or hangup reaches the command
# but not them, and they are stopped once the command has ended.
set -u

usage() { sed -n '2,14s/^# \{0,1\}//p' "$0"; }
wm=1
while [ $# -gt 0 ]; do
  case $1 in
    -h|--help) usage; exit 0 ;;
    --no-wm) wm=0; shift ;;
    --) shift; break ;;
    -*) echo "x11-session: unknown option $1" >&2; usage >&2; exit 2 ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || { usage >&2; exit 2; }

fail() { echo "x11-session: $*" >&2; exit 1; }
tools="Xvfb xdpyinfo"
[ "$wm" = 1 ] && tools="$tools openbox xprop"
for tool in $tools; do
  command -v "$tool" >/dev/null || fail "$tool is missing (packages xvfb, x11-utils, openbox; scripts/deps.sh test installs them)"
done

work=$(mktemp -d "${TMPDIR:-/tmp}/x11-session.XXXXXX") || fail "no temporary folder"
xvfb_pid=
wm_pid=

# Whether a child of this shell still runs (one that has ended but is not waited for yet does not).
running() {
  local state
  read -r _ _ state _ 2>/dev/null <"/proc/$1/stat" || return 1
  [ "$state" != Z ]
}

# Ends a process this session started: SIGTERM (Xvfb then removes its socket), SIGKILL after 10 s.
end_process() {
  local pid=$1
  kill "$pid" 2>/dev/null || return 0
  for _ in $(seq 200); do
    running "$pid" || break
    sleep 0.05
  done
  running "$pid" && kill -9 "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
}

cleanup() {
  [ -n "$wm_pid" ] && end_process "$wm_pid"
  [ -n "$xvfb_pid" ] && end_process "$xvfb_pid"
  rm -rf "$work"
}
trap cleanup EXIT
# Until the command runs, a stop ends the session at once; then it goes on to the command.
command_pid=
forward() {
  if [ -n "$command_pid" ]; then kill "-$1" "$command_pid" 2>/dev/null; else exit $((128 + $2)); fi
}
trap 'forward INT 2' INT
trap 'forward TERM 15' TERM
trap 'forward HUP 1' HUP

# Runs a server in a process group of its own (perl-base is part of every Debian system): the
# signals a terminal sends its foreground group are for the command, which may still need its
# display while it ends.
# (A command word, not a function: a function in the background would run in a subshell of its
# own, and $! would name that subshell, not the server.)
own_group=(perl -e 'setpgrp(0, 0) or die "setpgrp: $!\n"; exec { $ARGV[0] } @ARGV or die "$ARGV[0]: $!\n"')

# Xvfb writes its display number to the pipe once it accepts connections; it closes the pipe
# without a number when it cannot start.
mkfifo "$work/displayfd" || fail "cannot make a pipe in $work"
"${own_group[@]}" Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset +extension RECORD +extension XTEST \
  3>"$work/displayfd" >"$work/xvfb.log" 2>&1 </dev/null &
xvfb_pid=$!
exec 4<"$work/displayfd"
n=
read -r -t 60 -u 4 n
exec 4<&-
case $n in
  ''|*[!0-9]*)
    echo "x11-session: Xvfb did not start:" >&2; cat "$work/xvfb.log" >&2; exit 1 ;;
esac
display=":$n"

# The number came from this session's own server, which holds that number's sockets while it
# runs: it must answer there, and still run once it has.
answered=0
for _ in $(seq 1 100); do
  DISPLAY="$display" xdpyinfo >/dev/null 2>&1 && { answered=1; break; }
  running "$xvfb_pid" || break
  sleep 0.1
done
if [ $answered = 0 ] || ! running "$xvfb_pid"; then
  echo "x11-session: Xvfb on $display did not answer or ended:" >&2; cat "$work/xvfb.log" >&2; exit 1
fi

if [ "$wm" = 1 ]; then
  DISPLAY="$display" "${own_group[@]}" openbox --sm-disable >/dev/null 2>&1 </dev/null &
  wm_pid=$!
  # The window manager is ready once it has set _NET_SUPPORTING_WM_CHECK on the root window.
  for _ in $(seq 1 100); do
    if DISPLAY="$display" xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then break; fi
    sleep 0.1
  done
fi

echo "x11-session: DISPLAY=$display" >&2
# In the background, so that this shell answers a signal at once; wait returns early when one
# comes (status above 128), so it waits again until the command has really ended. (A background
# command keeps this shell's standard input and gets SIGINT's default action back, which bash
# would otherwise set to ignored.)
DISPLAY="$display" env --default-signal=INT,QUIT "$@" <&0 &
command_pid=$!
while :; do
  wait "$command_pid"
  status=$?
  running "$command_pid" || break
done
exit $status
