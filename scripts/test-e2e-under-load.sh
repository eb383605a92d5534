#!/usr/bin/env bash
# Runs the end-to-end suite several times in a row (5 unless given) while
# `stress-ng` keeps two processor cores busy at the lowest priority, and
# stops at the first failing run: waits that lean on timing show up here.
#
# Needs a built tree (bash scripts/build.sh). Not part of scripts/test.sh
# (a few minutes per run).
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${1:-5}
[[ -x build/vyn ]] || { echo "no build/vyn: run bash scripts/build.sh first" >&2; exit 1; }
command -v stress-ng >/dev/null || { echo "stress-ng is missing (scripts/install-deps.sh)" >&2; exit 1; }

nice -n 19 stress-ng --cpu 2 --quiet &
load=$!
trap 'kill "$load" 2>/dev/null; wait "$load" 2>/dev/null || true' EXIT

for ((run = 1; run <= runs; run++)); do
  started=$SECONDS
  if ! (cd ui && node scripts/e2e.mjs); then
    echo "=== run $run of $runs FAILED after $((SECONDS - started)) s"
    exit 1
  fi
  echo "=== run $run of $runs passed in $((SECONDS - started)) s"
done
echo "=== $runs runs in a row passed under load"
