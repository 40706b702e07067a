#!/usr/bin/env bash
# Runs the Windows build's tests under wine. Needs an X display (scripts/x11-session.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
export WINEPREFIX="$(pwd)/build-win/wineprefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# wine's service processes would inherit ctest's output pipe and keep it waiting: start them first.
WS=/usr/lib/wine/wineserver
"$WS" -p
/usr/lib/wine/wine64 cmd /c exit </dev/null >/dev/null 2>&1 || true
status=0
ctest --test-dir build-win --output-on-failure --timeout 120 -j 4 "$@" || status=$?
"$WS" -k || true
exit $status
