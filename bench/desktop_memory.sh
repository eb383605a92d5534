#!/usr/bin/env bash
# Memory of the desktop app with its four windows (every process it owns:
# the app, the shared web process, the network process) next to one bare
# WebKitGTK page, both on a private Xvfb and session bus.
# Usage: bash bench/desktop_memory.sh [path/to/vyn]   (default build/vyn)
set -euo pipefail
cd "$(dirname "$0")/.."
VYN=${1:-build/vyn}
SETTLE=${SETTLE:-10}
work=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null || true; rm -rf "$work"' EXIT

cc -O2 -o "$work/bare_webview" bench/bare_webview.c $(pkg-config --cflags --libs webkit2gtk-4.1)

exec 3> "$work/display"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
for _ in $(seq 50); do [[ -s $work/display ]] && break; sleep 0.1; done
export DISPLAY=":$(head -1 "$work/display")"
# A private bus that starts no services on demand (an accessibility bus
# started for the web process would outlive the run).
cat > "$work/bus.conf" <<'CONF'
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig><type>session</type><listen>unix:tmpdir=/tmp</listen><auth>EXTERNAL</auth>
<policy context="default"><allow send_destination="*" eavesdrop="true"/><allow eavesdrop="true"/>
<allow own="*"/></policy></busconfig>
CONF
exec 4> "$work/bus"
dbus-daemon --config-file="$work/bus.conf" --nofork --nosyslog --print-address=4 &
for _ in $(seq 50); do [[ -s $work/bus ]] && break; sleep 0.1; done
export DBUS_SESSION_BUS_ADDRESS=$(head -1 "$work/bus")
export NO_AT_BRIDGE=1 GDK_BACKEND=x11

# Sum of a field of smaps_rollup (kB) over a process and all its descendants.
tree_of() {
  local pid=$1
  echo "$pid"
  for child in $(ps -o pid= --ppid "$pid"); do tree_of "$child"; done
}
measure() {
  local pid=$1 field=$2 total=0 value
  for p in $(tree_of "$pid"); do
    value=$(awk -v f="$field:" '$1 == f {print $2}' "/proc/$p/smaps_rollup" 2>/dev/null || echo 0)
    total=$((total + ${value:-0}))
  done
  echo "$total"
}
processes() { tree_of "$1" | xargs -I{} cat /proc/{}/comm 2>/dev/null | sort | uniq -c | awk '{printf "%s%s×%s", sep, $2, $1; sep=", "}'; }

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
