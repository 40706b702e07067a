#!/usr/bin/env bash
# Runs one Windows test program under wine, with the prefix inside the build folder.
set -u
exe=$1; shift
build=$(cd "$(dirname "$exe")" && while [ ! -f CMakeCache.txt ] && [ "$(pwd)" != / ]; do cd ..; done; pwd)
export WINEPREFIX="${WINEPREFIX:-$build/wineprefix}" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
exec /usr/lib/wine/wine64 "$exe" "$@"
