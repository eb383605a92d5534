#!/usr/bin/env bash
# Memory of the desktop app with its four windows (every process it owns:
# the app, the shared web process, the network process) next to one bare
# WebKitGTK page, both on a private Xvfb and session bus, with the same
# compositing setting: none (the app's choice) unless COMPOSITING=on, which
# turns it on in both.
# Usage: bash bench/desktop_memory.sh [path/to/vyn]   (default build/vyn)
set -euo pipefail
cd "$(dirname "$0")/.."
VYN=${1:-build/vyn}
SETTLE=${SETTLE:-10}
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT

cc -O2 -o "$work/bare_webview" bench/bare_webview.c $(pkg-config --cflags --libs webkit2gtk-4.1)

source bench/desktop_session.sh
choose_compositing
start_display_and_bus

# Sum of a field of smaps_rollup (kB) over a process and all its descendants.
measure() {
  local pid=$1 field=$2 total=0 value
  for p in $(tree_of "$pid"); do
    value=$(awk -v f="$field:" '$1 == f {print $2}' "/proc/$p/smaps_rollup" 2>/dev/null || echo 0)
    total=$((total + ${value:-0}))
  done
  echo "$total"
}

run() {
  local label=$1; shift
  XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" "$@" >/dev/null 2>&1 &
  local pid=$!
  sleep "$SETTLE"
  printf '| %s | %s | %s | %s |\n' "$label" "$(( $(measure $pid Pss) / 1024 ))" \
    "$(( $(measure $pid Rss) / 1024 ))" "$(processes $pid)"
  kill -TERM "$pid"; wait "$pid" 2>/dev/null || true
}

echo "| what | PSS MiB | RSS MiB | processes |"
echo "|---|---|---|---|"
run "vyn, four windows" "$VYN"
run "one bare WebKitGTK page" "$work/bare_webview"
