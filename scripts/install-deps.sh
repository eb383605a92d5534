#!/usr/bin/env bash
# Installs everything Vyn needs to build, run and test on Debian 12.
# Idempotent: packages already present are not fetched again, and the npm
# tree is only installed when package-lock.json changed since the last run.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  nlohmann-json3-dev libicu-dev libbrotli-dev brotli
  libgtk-3-dev libwebkit2gtk-4.1-dev libsoup-3.0-dev libdbusmenu-glib-dev libx11-dev libxtst-dev
  libwayland-dev libxkbcommon-dev libxi-dev libxfixes-dev libgtk-layer-shell-dev
  libgdk-pixbuf-2.0-dev webp-pixbuf-loader libtesseract-dev tesseract-ocr-eng
  xvfb xauth dbus-x11 xclip dunst chromium curl clang-format ccache
  at-spi2-core python3-pyatspi
  sway mutter kwin-wayland xwayland wl-clipboard x11-xserver-utils
  xdg-desktop-portal xdg-desktop-portal-kde qtwayland5 plasma-wayland-protocols grim
  gnome-settings-daemon-common
  dpkg-dev file
  g++-mingw-w64-x86-64-posix wine64
  syncthing
  faketime stress-ng
)

missing=()
for package in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$package")
  fi
done
# This machine kind ships Node.js 20 with its own npm; Debian's nodejs is only
# a fallback for a machine without one.
if ! command -v npm >/dev/null; then missing+=(nodejs npm); fi
if ((${#missing[@]})); then
  if [[ $(id -u) -ne 0 ]]; then SUDO=sudo; else SUDO=; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Front-end packages. Playwright drives Debian's Chromium; it never downloads a browser.
if [[ -f ui/package.json ]]; then
  export PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1
  stamp=ui/node_modules/.vyn-lock-stamp
  if [[ ! -f $stamp ]] || ! cmp -s ui/package-lock.json "$stamp"; then
    (cd ui && npm ci --no-audit --no-fund --loglevel=error)
    cp ui/package-lock.json "$stamp"
  fi
fi
