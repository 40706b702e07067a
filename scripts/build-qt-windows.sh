#!/usr/bin/env bash
# Builds Qt for Windows (Core, Gui, Widgets and the Windows platform plugin) from Debian's own
# source package of the installed Qt, cross-compiled with mingw-w64, into a cache folder outside
# the clone. The cache is keyed by the Qt version and the configure options: a finished build with
# the same key is reused; a new version or new options build anew beside it.
#
#   scripts/build-qt-windows.sh            build when missing, then print the install prefix
#   scripts/build-qt-windows.sh --prefix   print the prefix the current key uses, build nothing
#
# NUDGEWELL_CACHE   the cache folder (default: $XDG_CACHE_HOME/nudgewell or ~/.cache/nudgewell)
# NUDGEWELL_QT_JOBS compile jobs (default: the processor count)
# The last line printed on standard output is the install prefix; progress goes to standard error.
set -euo pipefail
cd "$(dirname "$0")/.."

say() { echo "qt-windows: $*" >&2; }
fail() { say "$*"; exit 1; }

home=${HOME:-$(getent passwd "$(id -u)" | cut -d: -f6)}
cache=${NUDGEWELL_CACHE:-${XDG_CACHE_HOME:-$home/.cache}/nudgewell}
jobs=${NUDGEWELL_QT_JOBS:-$(nproc 2>/dev/null || echo 2)}

for tool in cmake ninja x86_64-w64-mingw32-g++-posix x86_64-w64-mingw32-gcc-posix dpkg-source dpkg-query; do
  command -v "$tool" >/dev/null || fail "$tool is missing; run scripts/deps.sh test"
done
version=$(dpkg-query -W -f='${Version}' qt6-base-dev 2>/dev/null) || true
[ -n "$version" ] || fail "qt6-base-dev is not installed (its version picks the source); run scripts/deps.sh test"
host_cmake=/usr/lib/x86_64-linux-gnu/cmake
[ -f "$host_cmake/Qt6CoreTools/Qt6CoreToolsConfig.cmake" ] || fail "the host's Qt tools are missing ($host_cmake/Qt6CoreTools)"

# The toolchain: the posix-thread compilers (std::thread), the C++ runtime as DLLs, so that Qt and
# the program share one runtime.
toolchain=$(cat <<'EOF'
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
EOF
)
# Only what the program uses. OpenGL is off with dynamicgl (else the Windows plugin still compiles
# its OpenGL code and fails); tabletevent is off since Debian's tarball drops the third-party
# header the tablet code needs; the third-party libraries are the bundled ones. (FreeType cannot
# go: the Windows plugin's DirectWrite font database is built only with it.)
options=(
  -DCMAKE_BUILD_TYPE=Release
  -DBUILD_SHARED_LIBS=ON
  -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF -DQT_BUILD_BENCHMARKS=OFF
  -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF
  -DFEATURE_opengl=OFF -DFEATURE_dynamicgl=OFF -DFEATURE_printsupport=OFF
  -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF -DFEATURE_testlib=OFF
  -DFEATURE_tabletevent=OFF -DFEATURE_zstd=OFF
  -DFEATURE_system_zlib=OFF -DFEATURE_system_pcre2=OFF -DFEATURE_system_doubleconversion=OFF
  -DFEATURE_system_freetype=OFF -DFEATURE_system_harfbuzz=OFF
  -DFEATURE_system_png=OFF -DFEATURE_system_jpeg=OFF
)
key=$(printf '%s\n' "$version" "$toolchain" "${options[@]}" | sha256sum | cut -c1-12)
name="qt-${version//[^A-Za-z0-9.]/_}-mingw64-$key"
prefix="$cache/$name"

if [ "${1:-}" = "--prefix" ]; then echo "$prefix"; exit 0; fi

mkdir -p "$cache"
# One build at a time per cache: a second caller waits, then finds the build done.
exec 9>"$cache/$name.lock"
if ! flock -n 9; then
  say "another build of $name is running; waiting for it"
  flock 9
fi
if [ -f "$prefix/.complete" ]; then
  say "reusing $prefix"
  echo "$prefix"; exit 0
fi

# Debian's source package of the installed version, fetched once into the cache as the invoking
# user, with an apt configuration of its own: a sources file made from the machine's Debian entries
# turned into deb-src (same addresses, suites, components and keyring), and apt's lists and cache in
# a folder of the cache. Nothing under /etc is written and the system's package lists are untouched.
src_store="$cache/qt6-base-source-${version//[^A-Za-z0-9.]/_}"
dsc_glob="$src_store/qt6-base_*.dsc"
if ! compgen -G "$dsc_glob" >/dev/null; then
  command -v apt-get >/dev/null || fail "apt-get is missing: cannot fetch Debian's source of qt6-base $version"
  say "fetching Debian's source of qt6-base $version"
  aptdir="$cache/apt"
  rm -rf "$aptdir"
  mkdir -p "$aptdir/sources.list.d" "$aptdir/lists/partial" "$aptdir/cache/archives/partial"
  etc=$(apt-config shell d Dir::Etc/d | sed -n "s/^d='\(.*\)'$/\1/p")
  etc=${etc:-/etc/apt/}
  parts=$(apt-config shell d Dir::Etc::sourceparts/d | sed -n "s/^d='\(.*\)'$/\1/p")
  main=$(apt-config shell d Dir::Etc::sourcelist/f | sed -n "s/^d='\(.*\)'$/\1/p")
  parts=${parts:-${etc}sources.list.d/}
  main=${main:-${etc}sources.list}
  # deb822 files: their deb stanzas of Debian's archive become deb-src stanzas.
  for f in "$parts"/*.sources; do
    [ -f "$f" ] || continue
    awk 'BEGIN{RS=""; ORS="\n\n"}
         tolower($0) ~ /(^|\n)enabled:[ \t]*no/ { next }
         /Types:[ \t]*([^\n]*[ \t])?deb([ \t]*\n|[ \t]+[^\n]*\n)/ && /debian/ { sub(/Types:[^\n]*/, "Types: deb-src"); print }' \
      "$f" >>"$aptdir/sources.list.d/debian-src.sources"
  done
  # One-line entries (sources.list and *.list) likewise.
  for f in "$main" "$parts"/*.list; do
    [ -f "$f" ] || continue
    grep -E '^[[:space:]]*deb[[:space:]].*debian' "$f" | sed 's/^[[:space:]]*deb/deb-src/' \
      >>"$aptdir/sources.list.d/debian-src.list" || true
  done
  [ -s "$aptdir/sources.list.d/debian-src.sources" ] || [ -s "$aptdir/sources.list.d/debian-src.list" ] \
    || fail "no Debian package source in $main or $parts to make a deb-src entry from"
  apt_opts=(
    -o Dir::Etc::sourcelist="$aptdir/sources.list.d/none.list"
    -o Dir::Etc::sourceparts="$aptdir/sources.list.d"
    -o Dir::State::Lists="$aptdir/lists"
    -o Dir::Cache="$aptdir/cache"
    -o Dir::Cache::pkgcache= -o Dir::Cache::srcpkgcache=
    # As root apt would download as its own user, who cannot enter the cache folder.
    -o APT::Sandbox::User="$(id -un)"
  )
  apt-get "${apt_opts[@]}" update -qq >"$aptdir/update.log" 2>&1 \
    || { cat "$aptdir/update.log" >&2; fail "apt-get update of the deb-src entries failed"; }
  tmp=$(mktemp -d "$cache/fetch.XXXXXX")
  (cd "$tmp" && apt-get "${apt_opts[@]}" source -qq --download-only "qt6-base=$version" >/dev/null 2>"$tmp.log") \
    || { cat "$tmp.log" >&2; rm -rf "$tmp" "$tmp.log"; fail "apt-get source qt6-base=$version failed"; }
  rm -f "$tmp.log"
  rm -rf "$aptdir" "$src_store"; mv "$tmp" "$src_store"
fi

work="$cache/$name.work"
rm -rf "$work" "$prefix"
mkdir -p "$work"
say "unpacking the source"
dpkg-source --no-check -x "$(compgen -G "$dsc_glob" | head -n 1)" "$work/src" >"$work/unpack.log" 2>&1 \
  || { tail -n 20 "$work/unpack.log" >&2; fail "dpkg-source could not unpack $src_store"; }
printf '%s\n' "$toolchain" >"$work/toolchain.cmake"

say "configuring Qt $version for Windows ($name)"
if ! cmake -S "$work/src" -B "$work/build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$work/toolchain.cmake" -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR="$host_cmake" \
    "${options[@]}" >"$work/configure.log" 2>&1; then
  tail -n 40 "$work/configure.log" >&2
  fail "configuring failed (whole log: $work/configure.log)"
fi

say "building with $jobs jobs (log: $work/build.log)"
start=$(date +%s)
NINJA_STATUS='[%f/%t] ' ninja -C "$work/build" -j "$jobs" >"$work/build.log" 2>&1 &
ninja_pid=$!
while kill -0 "$ninja_pid" 2>/dev/null; do
  for _ in $(seq 60); do kill -0 "$ninja_pid" 2>/dev/null || break; sleep 1; done
  step=$(grep -ao '^\[[0-9]*/[0-9]*\]' "$work/build.log" | tail -n 1 || true)
  say "building ${step:-[starting]} after $(( $(date +%s) - start )) s"
done
if ! wait "$ninja_pid"; then
  grep -a -B2 -A20 'FAILED:' "$work/build.log" | head -n 60 >&2 || tail -n 40 "$work/build.log" >&2
  fail "the build failed (whole log: $work/build.log)"
fi
ninja -C "$work/build" install >"$work/install.log" 2>&1 || { tail -n 20 "$work/install.log" >&2; fail "installing failed"; }
x86_64-w64-mingw32-strip --strip-unneeded "$prefix"/bin/Qt6*.dll "$prefix"/plugins/*/*.dll 2>/dev/null || true
# Processor time of the whole build (this shell's children: cmake, ninja, the compilers).
# (times writes to a file: in a pipe it would run in a subshell, which has no such children.)
times >"$work/times.txt"
cpu=$(awk 'NR == 2 { t = 0; for (i = 1; i <= 2; i++) { split($i, p, "m"); t += p[1] * 60 + p[2] } printf "%d", t }' "$work/times.txt")
printf 'qt6-base %s\nkey %s\nbuilt %s in %s s with %s jobs, %s processor-seconds\n' "$version" "$key" \
  "$(date -u +%FT%TZ)" "$(( $(date +%s) - start ))" "$jobs" "$cpu" >"$prefix/.complete"
rm -rf "$work"
say "done in $(( $(date +%s) - start )) s and $((cpu / 60)) processor-minutes: $prefix ($(du -sh "$prefix" | cut -f1))"
echo "$prefix"
