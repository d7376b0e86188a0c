#!/usr/bin/env bash
# Installs what building and testing need, from Debian's packages (and the
# pinned npm packages), when it is missing. Safe to run again: with everything
# present it does nothing.
set -euo pipefail

packages=(
  cmake ninja-build g++ python3 python3-pefile
  g++-mingw-w64-x86-64-win32 binutils-mingw-w64-x86-64
  googletest unicode-data publicsuffix
  pkg-config libgtk-3-dev libwebkit2gtk-4.1-dev xdotool
  clang-14 libclang-rt-14-dev
  wine wine64 xvfb xauth x11-utils x11-apps imagemagick util-linux
  chromium openssl
)
# The Linux program's end-to-end suite and benchmark: real input, the
# accessibility bus, a D-Bus session, and the engine's MiniBrowser.
packages+=(xdotool python3-pyatspi at-spi2-core dbus-x11 libwebkit2gtk-4.1-0)
# The window's size on Wayland: a compositor, headless or on a virtual X display.
packages+=(weston)
# The installer packages and their tests: the icon drawn into PNG and ICO, the
# MSI (wixl, msitools), and the .deb made by CPack and checked.
packages+=(librsvg2-bin icoutils wixl msitools dpkg-dev fakeroot lintian desktop-file-utils man-db)

sudo=""
[[ $(id -u) == 0 ]] || sudo="sudo"
updated=0
install() {
  ((updated)) || { $sudo apt-get update; updated=1; }
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "$@"
}

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  install "${missing[@]}"
fi

# Node may come with the machine rather than from Debian; some builds of the
# nodejs package bring npm along, others need Debian's npm as well.
command -v node >/dev/null || install nodejs
command -v npm >/dev/null || install npm

# The pinned npm packages of the browser tests and the live mode's bridge
# (playwright-core), when missing or older than the lock file; never a browser download.
cd "$(dirname "$0")/.."
if [[ ! -f node_modules/.package-lock.json || package-lock.json -nt node_modules/.package-lock.json ]]; then
  PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund --prefer-offline
fi
