#!/usr/bin/env bash
# Installs, builds and runs every test: the C++ suites, the concurrency suites
# again under ThreadSanitizer, and the interface's unit and end-to-end tests.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
export CCACHE_BASEDIR="$PWD"

# Tests that need a display start their own Xvfb through xvfb-run.
ctest --preset default -j2 --output-on-failure

if [[ ${VYN_SKIP_TSAN:-0} != 1 ]]; then
  [[ -f build-tsan/build.ninja ]] || cmake --preset tsan >/dev/null
  # Only the concurrency suites are built and run under ThreadSanitizer.
  mapfile -t concurrency_targets < <(ninja -C build-tsan -t targets all |
    grep -o '^vyn_[a-z_]*_concurrency_tests' | sort -u)
  if ((${#concurrency_targets[@]})); then
    ninja -C build-tsan "${concurrency_targets[@]}"
    ctest --preset tsan --output-on-failure
  fi
fi

if [[ -f ui/package.json ]]; then
  (cd ui && npm run --silent test)
fi

# The Windows build: cross-built with mingw-w64, its tests run under Wine.
if [[ ${VYN_SKIP_WINDOWS:-0} != 1 ]]; then
  [[ -f build-win/build.ninja ]] || cmake --preset win-cross >/dev/null
  cmake --build build-win
  # One Wine server for the whole run instead of one per test program: with
  # a server per program, a program could reach one that was just ending and
  # fail at once ("wine client error: recvmsg: Connection reset by peer").
  # The server wineboot leaves behind keeps no persistence and refuses a
  # second server, so it is ended first.
  bash scripts/wine-run.sh wineboot --init >/dev/null 2>&1 || true
  WINEPREFIX="$PWD/build-win/wineprefix" /usr/lib/wine/wineserver -k 2>/dev/null || true
  WINEPREFIX="$PWD/build-win/wineprefix" /usr/lib/wine/wineserver -p 60 2>/dev/null || true
  status=0
  ctest --preset win-cross -j2 --output-on-failure || status=$?
  WINEPREFIX="$PWD/build-win/wineprefix" /usr/lib/wine/wineserver -k 2>/dev/null || true
  exit "$status"
fi
