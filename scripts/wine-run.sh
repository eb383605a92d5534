#!/usr/bin/env bash
# Runs a cross-built Windows program under Wine, in a private prefix kept in
# the build tree (VYN_WINEPREFIX, else build-win/wineprefix), with Wine's own
# messages off. Used by CTest as the cross-compiling emulator.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
export WINEPREFIX="${VYN_WINEPREFIX:-$here/build-win/wineprefix}"
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
wine=/usr/lib/wine/wine64
[[ -x $wine ]] || wine="$(command -v wine64 || command -v wine)"
if [[ ! -f $WINEPREFIX/system.reg ]]; then
  mkdir -p "$WINEPREFIX"
  # One start-up at a time creates the prefix.
  flock "$WINEPREFIX.lock" bash -c "[[ -f '$WINEPREFIX/system.reg' ]] || '$wine' wineboot --init >/dev/null 2>&1 || true"
fi
# Wine starts helpers of its own (a console host, services) that can outlive
# the program and would keep its output pipe open, so that whoever reads it
# (CTest) waits for them: the program writes to a file, copied out after it
# ends.
output="$(mktemp)"
trap 'rm -f "$output"' EXIT
status=0
"$wine" "$@" >"$output" 2>&1 </dev/null || status=$?
cat "$output"
exit "$status"
