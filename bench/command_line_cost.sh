#!/usr/bin/env bash
# What `vyn timer status` costs the running copy, as a status bar calling it
# every second would: the app's CPU time (user + system, its whole process
# tree) over N calls in a row, a session running, less what the app spends
# over the same stretch without calls (the session's own half-second ticks),
# and the wall time of each call on the client's side. On a private Xvfb and session bus, with a
# runtime and data folder of its own.
# Usage: bash bench/command_line_cost.sh [path/to/vyn]   (default build/vyn)
#        CALLS=1000 to change the number of calls.
set -euo pipefail
cd "$(dirname "$0")/.."
VYN=$(realpath "${1:-build/vyn}")
CALLS=${CALLS:-1000}
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT

source bench/desktop_session.sh
choose_compositing
start_display_and_bus
mkdir -p "$work/run" && chmod 700 "$work/run"
export XDG_RUNTIME_DIR="$work/run" XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" \
  XDG_CONFIG_HOME="$work/config"

"$VYN" --hidden >/dev/null 2>&1 &
app=$!
# The first command waits for the copy to answer.
"$VYN" task add "Measured" --for 2h >/dev/null
"$VYN" timer start "Measured" >/dev/null
sleep 5

ticks_per_second=$(getconf CLK_TCK)
cpu_ticks() {
  local total=0 pid
  for pid in $(tree_of "$app"); do
    total=$((total + $(sed 's/^.*) //' "/proc/$pid/stat" 2>/dev/null | awk '{print $12 + $13}' || echo 0)))
  done
  echo "$total"
}

before=$(cpu_ticks)
start=$(date +%s%N)
for _ in $(seq "$CALLS"); do "$VYN" timer status >/dev/null; done
end=$(date +%s%N)
after=$(cpu_ticks)

wall_ms=$(( (end - start) / 1000000 ))
# The same stretch with no calls.
quiet_before=$(cpu_ticks)
sleep "$(awk -v ms="$wall_ms" 'BEGIN {printf "%.3f", ms / 1000}')"
quiet_after=$(cpu_ticks)

app_ms=$(( (after - before) * 1000 / ticks_per_second ))
quiet_ms=$(( (quiet_after - quiet_before) * 1000 / ticks_per_second ))
echo "$CALLS calls of \`vyn timer status\`, a session running; $(nproc) cores; $(date -u +%Y-%m-%d)"
echo
echo "| calls | wall s | app CPU ms | same stretch, no calls | app CPU ms per call | client wall ms per call |"
echo "|---|---|---|---|---|---|"
awk -v n="$CALLS" -v cpu="$app_ms" -v quiet="$quiet_ms" -v wall="$wall_ms" \
  'BEGIN {printf "| %d | %.0f | %d | %d | %.3f | %.1f |\n", n, wall / 1000, cpu, quiet, (cpu - quiet) / n, wall / n}'
kill -TERM "$app"; wait "$app" 2>/dev/null || true
