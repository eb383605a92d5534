#!/usr/bin/env bash
# Runs the suites that deal with dates and times (the core's C++ tests, the
# interface's unit and end-to-end tests) with the machine's clock set by
# libfaketime to the moments where date faults hide, in Los Angeles: 00:30
# (08:30 UTC), 23:59 (already the next day in UTC; the run crosses local
# midnight) and the last minute of a year. Every test fixes its own clock
# (an injected clock, `vyn --serve --clock-start`, Playwright's clock, an
# explicit TZ), so every one must pass whatever the machine's clock says.
#
# The desktop's tests (label gtk: X servers and web views, no date logic of
# their own) and the package test are left out. Needs a built tree (bash
# scripts/build.sh). Not part of scripts/test.sh: it runs the suites three
# times (about six minutes). Other moments can be given as arguments, as
# local times: "2026-03-08 01:59:00" ...
set -euo pipefail
cd "$(dirname "$0")/.."

if (($#)); then
  moments=("$@")
else
  moments=("2026-03-02 00:30:00" "2026-03-02 23:59:00" "2026-12-31 23:59:00")
fi
[[ -x build/vyn ]] || { echo "no build/vyn: run bash scripts/build.sh first" >&2; exit 1; }
command -v faketime >/dev/null || { echo "faketime is missing (scripts/install-deps.sh)" >&2; exit 1; }

export TZ=America/Los_Angeles
# Only the wall clock moves, and timed waits are left as they are: the
# monotonic clock is what they count on (faked, or with libfaketime's
# "monotonic fix", they never end or end at once).
export FAKETIME_DONT_FAKE_MONOTONIC=1 FAKETIME_FORCE_MONOTONIC_FIX=0

# Runs "$@" with every process's clock reading $moment as it starts. An
# offset from the real clock rather than a fixed start ("@..."): with that,
# each process would start its own clock at the moment when it starts, and
# the test runner, the core and the browser would disagree.
at_moment() {
  local target offset
  target=$(date -d "$moment" +%s)
  offset=$((target - $(date +%s)))
  faketime -f "$(printf '%+d' "$offset")" "$@"
}

jobs=${VYN_JOBS:-4}
status=0
for moment in "${moments[@]}"; do
  echo "=== machine clock at $moment ($TZ) for each suite"
  started=$SECONDS
  if at_moment date '+the machine clock reads %Y-%m-%d %H:%M:%S %Z' &&
    at_moment ctest --test-dir build -j"$jobs" -LE 'gtk|package' --timeout 300 --output-on-failure &&
    (cd ui && at_moment npx vitest run) &&
    (cd ui && at_moment node scripts/e2e.mjs); then
    echo "=== $moment: passed in $((SECONDS - started)) s"
  else
    echo "=== $moment: FAILED after $((SECONDS - started)) s"
    status=1
  fi
done
exit "$status"
