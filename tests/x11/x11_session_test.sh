#!/usr/bin/env bash
# Private X sessions started at the same moment: each command gets a display of its own, answered
# by its own server, and a session that ends early takes only its own servers with it.
# Usage: x11_session_test.sh X11_SESSION_SCRIPT
# Starts COUNT sessions at once (the first without a window manager). Each command marks its
# display's root window with its own name, waits until every session has done so, and checks that
# the mark on its display is still its own. The first command then ends (status 7); the others
# wait until its session has ended, check that their display still answers with their own mark,
# and end. Needs no X display of its own. Prints "N passed, M failed"; exits 1 on a failure.
set -u
SESSION=$1
COUNT=4
unset DISPLAY
passed=0
failed=0
check() {  # check WHAT CONDITION...
  local what=$1
  shift
  if "$@"; then passed=$((passed + 1)); else failed=$((failed + 1)); echo "FAIL: $what"; fi
}

WORK=$(mktemp -d)
pids=()
# A session still running when the test ends (a failure, or a timeout) is ended with what it started.
cleanup() {
  local p
  for p in "${pids[@]}"; do kill -TERM -- "-$p" 2>/dev/null; done
  rm -rf "$WORK"
}
trap cleanup EXIT

# What each session runs: session I writes its display, marks the root window, then follows the
# steps above. Every wait is bounded by 120 s, which only a hang reaches.
cat >"$WORK/command.sh" <<'EOF'
set -u
i=$1 count=$2 work=$3
mine() { [ "$(xprop -root _NW_SESSION_TEST 2>/dev/null)" = "_NW_SESSION_TEST(STRING) = \"session $i\"" ]; }
wait_file() { local k; for k in $(seq 1200); do [ -e "$1" ] && return 0; sleep 0.1; done; return 1; }
echo "$DISPLAY" >"$work/display.$i.tmp" && mv "$work/display.$i.tmp" "$work/display.$i"
xprop -root -f _NW_SESSION_TEST 8s -set _NW_SESSION_TEST "session $i" || { echo "$i: cannot mark $DISPLAY" >"$work/result.$i"; exit 1; }
touch "$work/marked.$i"
for j in $(seq "$count"); do wait_file "$work/marked.$j" || { echo "$i: session $j never marked its display" >"$work/result.$i"; exit 1; }; done
mine || { echo "$i: the mark on $DISPLAY is not mine: $(xprop -root _NW_SESSION_TEST 2>&1)" >"$work/result.$i"; exit 1; }
if [ "$i" = 1 ]; then echo ok >"$work/result.$i"; exit 7; fi
wait_file "$work/first-ended" || { echo "$i: the first session never ended" >"$work/result.$i"; exit 1; }
xdpyinfo >/dev/null 2>&1 || { echo "$i: $DISPLAY stopped answering when the first session ended" >"$work/result.$i"; exit 1; }
mine || { echo "$i: the mark on $DISPLAY changed when the first session ended" >"$work/result.$i"; exit 1; }
echo ok >"$work/result.$i"
exit 0
EOF

# Each session in a process group of its own (setsid), so that what it leaves behind can be found.
for i in $(seq "$COUNT"); do
  if [ "$i" = 1 ]; then wm=--no-wm; else wm=; fi
  setsid bash "$SESSION" $wm bash "$WORK/command.sh" "$i" "$COUNT" "$WORK" >"$WORK/session.$i.log" 2>&1 </dev/null &
  pids+=($!)
done

# The first session ends by itself with its command's status, and leaves no process behind.
first=${pids[0]}
first_status=0
wait "$first" || first_status=$?
touch "$WORK/first-ended"
check "the first session returns its command's status (7), got $first_status" [ "$first_status" = 7 ]
left=$(pgrep -a -s "$first")
check "the first session leaves nothing running: $left" [ -z "$left" ]

for i in $(seq 2 "$COUNT"); do
  s=0
  wait "${pids[$((i - 1))]}" || s=$?
  check "session $i ends with its command's status 0, got $s" [ "$s" = 0 ]
done
pids=()

displays=()
for i in $(seq "$COUNT"); do
  d=$(cat "$WORK/display.$i" 2>/dev/null)
  displays+=("$d")
  r=$(cat "$WORK/result.$i" 2>/dev/null)
  check "session $i: ${r:-no result}" [ "$r" = ok ]
  [ "$r" = ok ] || { echo "--- session $i said:"; cat "$WORK/session.$i.log"; }
done
echo "displays: ${displays[*]}"
unique=$(printf '%s\n' "${displays[@]}" | grep . | sort -u | wc -l | tr -d ' ')
check "each session reports a display of its own (${displays[*]})" [ "$unique" = "$COUNT" ]

# Each session told on standard error which display its command had.
for i in $(seq "$COUNT"); do
  said=$(grep -o 'x11-session: DISPLAY=:[0-9]*' "$WORK/session.$i.log" | head -n 1)
  check "session $i names its display on stderr (${displays[$((i - 1))]}), said: '$said'" \
    [ "$said" = "x11-session: DISPLAY=${displays[$((i - 1))]}" ]
done

# stop_session SESSION TARGET SIG WHAT: sends SIG to TARGET (the session, or its group as -SESSION),
# waits until the session has ended and sets S to its status. 120 s: only a session that waits for
# its command's own end gets there; it then fails the check and is killed with what it started.
stop_session() {
  local session=$1 target=$2 sig=$3 what=$4
  kill "-$sig" -- "$target"
  for _ in $(seq 1200); do kill -0 "$session" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$session" 2>/dev/null; then
    check "$what ends it within 120 s" false
    kill -KILL -- "-$session" 2>/dev/null
  fi
  S=0
  wait "$session" || S=$?
}

# A stop sent to the session alone (as timeout or a CI runner sends it) reaches the command at
# once: the session ends with the command's status soon after, not when the command would have
# ended by itself, and takes its server with it.
for sig in TERM INT; do
  # (A background job of this script would start with SIGINT ignored, which no trap can undo.)
  env --default-signal=INT setsid bash "$SESSION" --no-wm bash -c 'echo "$$" >"$0/stopped.pid"; exec sleep 600' "$WORK" \
    >"$WORK/stop.log" 2>&1 </dev/null &
  session=$!
  pids+=("$session")
  for _ in $(seq 1200); do [ -s "$WORK/stopped.pid" ] && break; sleep 0.1; done
  command_pid=$(cat "$WORK/stopped.pid" 2>/dev/null)
  stop_session "$session" "$session" "$sig" "SIG$sig to the session"
  s=$S
  [ "$sig" = TERM ] && want=143 || want=130
  check "SIG$sig: the session ends with the command's status $want, got $s" [ "$s" = "$want" ]
  check "SIG$sig: the command has ended" bash -c "! kill -0 ${command_pid:-0} 2>/dev/null"
  left=$(pgrep -a -s "$session")
  check "SIG$sig: the session leaves nothing running: $left" [ -z "$left" ]
  rm -f "$WORK/stopped.pid"
done
pids=()

# Ctrl+C in a terminal goes to its whole foreground group. It is for the command, which may still
# need its display while it ends (the program's own end does): the servers do not take it, and are
# stopped only once the command has ended.
cat >"$WORK/ends-slowly.sh" <<'EOF'
work=$1
ending() {
  sleep 1
  if xdpyinfo >/dev/null 2>&1; then echo kept >"$work/display-after-interrupt"; else echo lost >"$work/display-after-interrupt"; fi
  exit 130
}
trap ending INT
echo "$$" >"$work/stopped.pid"
while :; do sleep 0.1; done
EOF
env --default-signal=INT setsid bash "$SESSION" bash "$WORK/ends-slowly.sh" "$WORK" >"$WORK/group.log" 2>&1 </dev/null &
session=$!
pids+=("$session")
for _ in $(seq 1200); do [ -s "$WORK/stopped.pid" ] && break; sleep 0.1; done
stop_session "$session" "-$session" INT "SIGINT to the session's group"
s=$S
check "SIGINT to the group: the session ends with the command's status 130, got $s" [ "$s" = 130 ]
said=$(cat "$WORK/display-after-interrupt" 2>/dev/null)
check "SIGINT to the group: the command still had its display while it ended (${said:-it never said})" \
  [ "$said" = kept ]
left=$(pgrep -a -s "$session")
check "SIGINT to the group: the session leaves nothing running: $left" [ -z "$left" ]
[ "$said" = kept ] && [ "$s" = 130 ] || { echo "--- the session said:"; cat "$WORK/group.log"; }
rm -f "$WORK/stopped.pid"
pids=()

# Options: --help among them prints the usage too.
out=$(bash "$SESSION" --no-wm --help 2>&1); s=$?
check "--no-wm --help exits 0 (got $s) with the usage" bash -c '[ "$0" = 0 ] && grep -q "^Usage: " <<<"$1"' "$s" "$out"

# --help prints the usage and starts nothing; no command is a usage error.
out=$(bash "$SESSION" --help 2>&1); s=$?
check "--help exits 0 (got $s) with the usage" bash -c '[ "$0" = 0 ] && grep -q "^Usage: " <<<"$1"' "$s" "$out"
check "--help starts no server" bash -c '! grep -q "^x11-session: DISPLAY=" <<<"$0"' "$out"
s=0; bash "$SESSION" >/dev/null 2>&1 || s=$?
check "no command: status 2, got $s" [ "$s" = 2 ]

echo "$passed passed, $failed failed"
[ "$failed" = 0 ]
