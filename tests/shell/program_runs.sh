# Running the program under test from an end-to-end script (sourced by them). The script sets PID
# to the program it started in the background and defines fail MESSAGE (prints, returns 1).

# Ends a program this script started and that is still running.
stop_program() {
  if [ -n "$PID" ] && kill -0 "$PID" 2>/dev/null; then kill -9 "$PID" 2>/dev/null; wait "$PID" 2>/dev/null; fi
  PID=
}

# wait_for FILE TEXT SECONDS: until the file holds the text.
wait_for() {
  local i
  for i in $(seq $(( $3 * 10 ))); do grep -qF -- "$2" "$1" 2>/dev/null && return 0; sleep 0.1; done
  fail "timed out waiting for '$2' in $(basename "$1")"
}

# wait_exit SECONDS: waits for $PID to end and sets RC to its exit status.
wait_exit() {
  local i
  for i in $(seq $(( $1 * 10 ))); do
    if ! kill -0 "$PID" 2>/dev/null; then RC=0; wait "$PID" 2>/dev/null || RC=$?; PID=; return 0; fi
    sleep 0.1
  done
  stop_program
  fail "the program did not end within $1 s"
}

