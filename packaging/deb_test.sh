#!/usr/bin/env bash
# The Debian package end to end: made with cpack from the build folder,
# installed with dpkg, started from its installed place on a private X server
# until its start-up is done, ended with SIGTERM, then purged, leaving nothing
# behind. Exits 77 (skipped) with the reason where that cannot be done here.
#
# usage: deb_test.sh BUILD_FOLDER
set -euo pipefail

build=${1:?usage: deb_test.sh BUILD_FOLDER}
skip() {
  echo "SKIPPED: $*"
  exit 77
}

for tool in dpkg dpkg-deb dpkg-shlibdeps cpack Xvfb flock timeout; do
  command -v "$tool" >/dev/null || skip "$tool is not available (install dpkg-dev, xvfb)"
done
[[ $(id -u) -eq 0 ]] || skip "installing a package needs root"
[[ -f $build/CPackConfig.cmake ]] || skip "$build is not a configured build folder"

work=$(mktemp -d)
x_server=
app=
cleanup() {
  [[ -n $app ]] && kill -KILL "$app" 2>/dev/null || true
  [[ -n $x_server ]] && kill "$x_server" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# --- Make ---------------------------------------------------------------------
timeout 180 cpack -G DEB -B "$work/package" --config "$build/CPackConfig.cmake" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; echo "FAIL: cpack"; exit 1; }
deb=$(find "$work/package" -maxdepth 1 -name 'vyn_*.deb' | head -n 1)
[[ -n $deb ]] || { cat "$work/cpack.log"; echo "FAIL: no .deb was made"; exit 1; }

fail() {
  echo "FAIL: $*"
  exit 1
}
depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
# Computed from the linked libraries, so the libraries the program cannot
# start without are among them.
for library in libwebkit2gtk-4.1-0 libgtk-3-0 libsoup-3.0-0 libicu libbrotli libc6; do
  grep -q "$library" <<<"$depends" || fail "the dependencies lack $library"
done
contents=$(dpkg-deb -c "$deb")
for path in ./usr/bin/vyn ./usr/share/applications/com.vyn.productivity.desktop \
  ./usr/share/icons/hicolor/128x128/apps/com.vyn.productivity.png \
  ./usr/share/bash-completion/completions/vyn ./usr/share/zsh/vendor-completions/_vyn; do
  grep -q " $path\$" <<<"$contents" || fail "the package lacks $path"
done

# --- Install, run, remove (one at a time across the machine) ----------------
exec 9>/tmp/vyn-deb-test.lock
flock -w 240 9 || fail "another package test held the lock too long"

if dpkg-query -W -f='${Status}' vyn 2>/dev/null | grep -q 'install ok installed'; then
  skip "a vyn package is installed on this machine already; it is left alone"
fi
# dpkg waits for its own lock when another install is running.
dpkg_retry() {
  for attempt in $(seq 1 30); do
    if timeout 120 dpkg "$@" >"$work/dpkg.log" 2>&1; then return 0; fi
    grep -q 'lock' "$work/dpkg.log" || { cat "$work/dpkg.log"; return 1; }
    sleep 2
  done
  cat "$work/dpkg.log"
  return 1
}
dpkg_retry -i "$deb" || fail "dpkg -i"
removed=false
remove_package() {
  $removed && return 0
  removed=true
  dpkg_retry --purge vyn
}
trap 'remove_package || true; cleanup' EXIT

[[ $(command -v vyn) == /usr/bin/vyn ]] || fail "vyn is not on PATH after the install"
version=$(timeout 20 /usr/bin/vyn --version)
[[ $version == "vyn $(dpkg-deb -f "$deb" Version)" ]] || fail "vyn --version printed '$version'"

# Started as a desktop session would start it, on a private X server.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
x_server=$!
for _ in $(seq 1 100); do
  [[ -s $work/display ]] && break
  sleep 0.1
done
display=$(head -n 1 "$work/display")
[[ -n $display ]] || fail "Xvfb did not start"
export DISPLAY=":$display"
export XDG_DATA_HOME="$work/data" XDG_CACHE_HOME="$work/cache" XDG_CONFIG_HOME="$work/config"
unset WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS
if command -v dbus-run-session >/dev/null; then
  dbus-run-session -- /usr/bin/vyn >"$work/vyn.out" 2>"$work/vyn.err" &
else
  /usr/bin/vyn >"$work/vyn.out" 2>"$work/vyn.err" &
fi
app=$!
store="$work/data/com.vyn.productivity/vyn_store.json"
for _ in $(seq 1 300); do
  [[ -f $store ]] && break
  kill -0 "$app" 2>/dev/null || break
  sleep 0.1
done
[[ -f $store ]] || { cat "$work/vyn.err"; fail "the installed program did not finish its start-up"; }
sleep 1
kill -0 "$app" 2>/dev/null || { cat "$work/vyn.err"; fail "the installed program ended on its own"; }
pkill -TERM -P "$app" -x vyn 2>/dev/null || kill -TERM "$app"
status=0
timeout 20 tail --pid="$app" -f /dev/null || fail "the installed program did not end on SIGTERM"
wait "$app" || status=$?
app=
[[ $status -eq 0 ]] || { cat "$work/vyn.err"; fail "the installed program ended with status $status"; }
grep -q 'Failed to initialize' "$work/vyn.err" && fail "start-up failed: $(cat "$work/vyn.err")"

remove_package || fail "dpkg --purge"
[[ ! -e /usr/bin/vyn ]] || fail "/usr/bin/vyn is left after the purge"
[[ ! -e /usr/share/applications/com.vyn.productivity.desktop ]] || fail "the menu entry is left"
if dpkg-query -W -f='${Status}' vyn 2>/dev/null | grep -q 'installed'; then
  fail "dpkg still lists vyn"
fi
echo "PASS: $(basename "$deb") made, installed, started, ended and purged"
