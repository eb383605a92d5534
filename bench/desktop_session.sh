# Sourced by the desktop benchmarks: a private Xvfb and session bus for the
# run (so nothing depends on the desktop the script is started from), and
# the process tree of a program. Expects $work, a scratch folder the caller
# removes.

# Starts Xvfb and a bus that activates nothing (an accessibility bus started
# on demand for the web process would outlive the run); exports DISPLAY and
# DBUS_SESSION_BUS_ADDRESS.
start_display_and_bus() {
  exec 3> "$work/display"
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
  XVFB_PID=$!
  for _ in $(seq 50); do [[ -s $work/display ]] && break; sleep 0.1; done
  export DISPLAY=":$(head -1 "$work/display")"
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
}

# A process and all its descendants, one pid a line.
tree_of() {
  local pid=$1
  echo "$pid"
  for child in $(ps -o pid= --ppid "$pid"); do tree_of "$child"; done
}

# "name×count, ..." of the processes in a tree.
processes() {
  tree_of "$1" | xargs -I{} cat /proc/{}/comm 2>/dev/null | sort | uniq -c |
    awk '{printf "%s%s×%s", sep, $2, $1; sep=", "}'
}

# One compositing setting for the app and the bare page it is compared
# with: none (the app's own choice) unless COMPOSITING=on, which turns it on
# in both.
choose_compositing() {
  COMPOSITING=${COMPOSITING:-off}
  if [[ $COMPOSITING == on ]]; then
    export VYN_WEBKIT_COMPOSITING=1
  else
    export WEBKIT_DISABLE_COMPOSITING_MODE=1
  fi
}
