#!/usr/bin/env bash
# Runs the desktop tests on real Wayland compositors (ctest label `wayland`,
# all six runs at once) several times in a row (20 unless given) while
# `stress-ng` keeps four processor cores busy at the lowest priority, and
# stops at the first failing run: waits that lean on timing, and races
# between the compositors, their XWayland and the programs the tests start,
# show up here.
#
# Needs a built tree (bash scripts/build.sh). Not part of scripts/test.sh
# (a few seconds per run).
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${1:-20}
[[ -x build/vyn_wayland_tests ]] || { echo "no build/vyn_wayland_tests: run bash scripts/build.sh first" >&2; exit 1; }
command -v stress-ng >/dev/null || { echo "stress-ng is missing (scripts/install-deps.sh)" >&2; exit 1; }

nice -n 19 stress-ng --cpu 4 --quiet &
load=$!
trap 'kill "$load" 2>/dev/null; wait "$load" 2>/dev/null || true' EXIT

for ((run = 1; run <= runs; run++)); do
  started=$SECONDS
  if ! ctest --test-dir build -L wayland -j6 --output-on-failure >"build/wayland-under-load.log" 2>&1; then
    cat build/wayland-under-load.log
    echo "=== run $run of $runs FAILED after $((SECONDS - started)) s"
    exit 1
  fi
  echo "=== run $run of $runs passed in $((SECONDS - started)) s"
done
echo "=== $runs runs in a row passed under load"
