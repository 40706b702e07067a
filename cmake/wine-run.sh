#!/usr/bin/env bash
# Runs Windows programs of a cross build under wine, with one wine prefix per build folder.
#
#   wine-run.sh PROGRAM.exe [ARGS...]    run one program (CTest's emulator for the test programs)
#   wine-run.sh --prepare BUILD_DIR      create the build folder's prefix once and stop its server
#   wine-run.sh --wine BUILD_DIR ARGS... run wine itself (cmd, wineserver...) on that prefix
#   wine-run.sh --server BUILD_DIR ARGS...  run that prefix's wineserver (-p, -k, -w)
#
# A program's output goes through a file and is printed when it ends: wine's helper processes
# (services.exe, explorer.exe...) inherit the program's standard streams and may outlive it,
# and CTest would wait for them as long as they hold its pipe.
set -u

find_wine() {
  local dir
  for dir in /usr/lib/wine /usr/lib64/wine /usr/lib/x86_64-linux-gnu/wine; do
    if [ -x "$dir/wine64" ]; then WINE64=$dir/wine64; break; fi
  done
  if [ -z "${WINE64:-}" ]; then
    WINE64=$(dpkg -L wine64 2>/dev/null | grep '/wine64$' | head -n 1)
  fi
  if [ -z "$WINE64" ] || [ ! -x "$WINE64" ]; then
    echo "wine-run: the 64-bit wine loader was not found (Debian package wine64)" >&2
    exit 127
  fi
  local wdir
  wdir=$(dirname "$WINE64")
  if [ -x "$wdir/wineserver" ]; then WINESERVER=$wdir/wineserver; else WINESERVER=$wdir/wineserver64; fi
}

use_prefix() {
  BUILD=$(cd "$1" && pwd)
  export WINEPREFIX="$BUILD/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
  export WINEARCH=win64
  # Wine turns Windows file names into Unix ones through the locale's character set: in the C
  # locale (a login without LANG) a name such as "préférences Ω.json" cannot be made. Every wine
  # process of the prefix runs in the same UTF-8 locale, whatever the caller's.
  export LC_ALL=C.UTF-8
}

# The build folder holding a program: the nearest parent with a CMakeCache.txt.
build_of() {
  local d
  d=$(cd "$(dirname "$1")" && pwd)
  while [ ! -f "$d/CMakeCache.txt" ] && [ "$d" != / ]; do d=$(dirname "$d"); done
  if [ ! -f "$d/CMakeCache.txt" ]; then
    echo "wine-run: $1 is not inside a build folder" >&2
    exit 2
  fi
  echo "$d"
}

# Creates the prefix once. Parallel callers wait on a lock; a half-made prefix (an interrupted
# first start) is made again. The server is stopped cleanly so the registry reaches the disk.
prepare() {
  local ready="$WINEPREFIX/.nudgewell-ready"
  [ -f "$ready" ] && return 0
  (
    flock 9
    [ -f "$ready" ] && exit 0
    rm -rf "$WINEPREFIX"
    echo "wine-run: creating the wine prefix $WINEPREFIX (once per build folder)" >&2
    "$WINE64" wineboot --init </dev/null >/dev/null 2>&1
    # The users' system: a new prefix otherwise answers as Windows 7.
    "$WINE64" winecfg /v win10 </dev/null >/dev/null 2>&1
    "$WINESERVER" -w
    if [ ! -f "$WINEPREFIX/system.reg" ] || [ ! -f "$WINEPREFIX/user.reg" ]; then
      echo "wine-run: wine could not create its prefix in $WINEPREFIX" >&2
      exit 1
    fi
    touch "$ready"
  ) 9>"$BUILD/wineprefix.lock"
}

find_wine
case "${1:-}" in
  --prepare)
    use_prefix "$2"
    prepare
    exit $?
    ;;
  --wine)
    use_prefix "$2"; shift 2
    exec "$WINE64" "$@"
    ;;
  --server)
    use_prefix "$2"; shift 2
    exec "$WINESERVER" "$@"
    ;;
  "")
    echo "usage: $0 PROGRAM.exe [ARGS...] | --prepare BUILD_DIR | --wine BUILD_DIR ARGS... | --server BUILD_DIR ARGS..." >&2
    exit 2
    ;;
esac

exe=$1; shift
use_prefix "$(build_of "$exe")"
prepare || exit 1

out=$(mktemp "${TMPDIR:-/tmp}/wine-run.XXXXXX")
child=
stop() {
  [ -n "$child" ] && kill "$child" 2>/dev/null
  cat "$out"; rm -f "$out"
  exit 124
}
trap stop INT TERM HUP
"$WINE64" "$exe" "$@" </dev/null >"$out" 2>&1 &
child=$!
wait "$child"
status=$?
cat "$out"
rm -f "$out"
exit $status
