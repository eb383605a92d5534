#!/usr/bin/env bash
# What the desktop app costs while idle (timer idle, clipboard unchanged),
# next to one bare WebKitGTK page idling the same way: CPU time (user +
# system) and wake-ups (voluntary + involuntary context switches, over every
# thread) of each program's whole process tree, over the same stretch, on a
# private Xvfb and session bus. A clipboard owner (xclip) holds a line of
# text through both runs, so a program that polls the clipboard pays for it,
# and its polling shows in the X server's and the owner's figures too.
# Both programs run with the same compositing setting: none (the app's
# choice) unless COMPOSITING=on, which turns it on in both.
# Usage: bash bench/idle_cost.sh [path/to/vyn]   (default build/vyn)
#        IDLE=60 SETTLE=15 to change the measured and settling seconds.
#        PLANNED=1 gives vyn a task planned three hours ahead (made through
#        `vyn task add` just after start), so its reminder is due but not
#        within the measured stretch.
# On a Wayland compositor instead of Xvfb (GTK then draws on Wayland, as on a
# user's desktop; the clipboard owner is wl-copy, and the compositor with
# its XWayland stands in for the X server):
#        build/vyn_compositor_run sway|mutter|kwin -- bash bench/idle_cost.sh
set -euo pipefail
cd "$(dirname "$0")/.."
VYN=${1:-build/vyn}
IDLE=${IDLE:-60}
SETTLE=${SETTLE:-15}
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT

if ! command -v xclip >/dev/null; then
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends xclip >/dev/null
fi
cc -O2 -o "$work/bare_webview" bench/bare_webview.c $(pkg-config --cflags --libs webkit2gtk-4.1)

source bench/desktop_session.sh
choose_compositing
echo "an unchanged line on the clipboard" > "$work/clip.txt"
if [[ -n ${WAYLAND_DISPLAY:-} && -n ${VYN_COMPOSITOR_PIDS:-} ]]; then
  server="compositor"
  server_pids=$VYN_COMPOSITOR_PIDS
  export NO_AT_BRIDGE=1
  wl-copy --foreground --type 'text/plain;charset=utf-8' < "$work/clip.txt" >/dev/null 2>&1 &
else
  server="X server"
  start_display_and_bus
  server_pids=$XVFB_PID
  xclip -selection clipboard -quiet "$work/clip.txt" >/dev/null 2>&1 &
fi
owner=$!

ticks_per_second=$(getconf CLK_TCK)
# CPU clock ticks (utime + stime) summed over the given pids.
cpu_ticks() {
  local total=0 pid
  for pid in "$@"; do
    # Fields after "pid (comm) ": utime and stime are the 12th and 13th.
    total=$((total + $(sed 's/^.*) //' "/proc/$pid/stat" 2>/dev/null | awk '{print $12 + $13}' || echo 0)))
  done
  echo "$total"
}
# "pid/tid count" of every thread of the given pids: its context switches.
thread_switches() {
  local pid task
  for pid in "$@"; do
    for task in /proc/"$pid"/task/*; do
      awk -v id="$pid/${task##*/}" '/^(voluntary|nonvoluntary)_ctxt_switches:/ {n += $2}
        END {if (NR) print id, n}' "$task/status" 2>/dev/null || true
    done
  done
}
# Switches between two snapshots, thread by thread: a thread started in
# between counts from zero; one that ended in between is not seen (threads
# come and go rarely while idle).
switches_between() {
  awk 'NR == FNR {before[$1] = $2; next} {n += $2 - (($1 in before) ? before[$1] : 0)}
    END {print n + 0}' "$1" "$2"
}

run() {
  local label=$1; shift
  # A runtime folder of its own, so vyn's command-line socket is open too.
  mkdir -p "$work/$label/run" && chmod 700 "$work/$label/run"
  export XDG_RUNTIME_DIR="$work/$label/run"
  XDG_DATA_HOME="$work/$label/data" XDG_CACHE_HOME="$work/$label/cache" \
    XDG_CONFIG_HOME="$work/$label/config" "$@" >/dev/null 2>&1 &
  local pid=$!
  if [[ ${PLANNED:-0} == 1 && $label == vyn ]]; then
    local later
    later=$(date -d '+3 hours' +%H:%M)
    XDG_DATA_HOME="$work/$label/data" "$VYN" task add "Later" --at "$later" \
      --date "$(date -d '+3 hours' +%F)" >/dev/null
  fi
  sleep "$SETTLE"
  local tree
  tree=$(tree_of "$pid" | xargs)
  local cpu0 x_cpu0
  cpu0=$(cpu_ticks $tree); thread_switches $tree > "$work/before"
  x_cpu0=$(cpu_ticks $server_pids "$owner"); thread_switches $server_pids "$owner" > "$work/x_before"
  sleep "$IDLE"
  local cpu wake x_cpu x_wake
  cpu=$(( ($(cpu_ticks $tree) - cpu0) * 1000 / ticks_per_second ))
  thread_switches $tree > "$work/after"
  wake=$(switches_between "$work/before" "$work/after")
  x_cpu=$(( ($(cpu_ticks $server_pids "$owner") - x_cpu0) * 1000 / ticks_per_second ))
  thread_switches $server_pids "$owner" > "$work/x_after"
  x_wake=$(switches_between "$work/x_before" "$work/x_after")
  printf '| %s | %s | %s | %s | %s / %s | %s |\n' "$label" "$cpu" "$wake" \
    "$(awk -v w="$wake" -v s="$IDLE" 'BEGIN {printf "%.1f", w / s}')" "$x_cpu" "$x_wake" \
    "$(processes "$pid")"
  kill -TERM "$pid"; wait "$pid" 2>/dev/null || true
}

echo "Idle for ${IDLE} s after ${SETTLE} s to settle; $(nproc) cores; $(date -u +%Y-%m-%d); compositing $COMPOSITING; planned task: ${PLANNED:-0}"
echo
echo "| program | CPU ms | wake-ups | wake-ups/s | $server + clipboard owner: CPU ms / wake-ups | processes |"
echo "|---|---|---|---|---|---|"
run vyn "$VYN"
run "bare page" "$work/bare_webview"
