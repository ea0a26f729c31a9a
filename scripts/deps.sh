#!/usr/bin/env bash
# Installs the Debian packages FRIMA needs (when run as root), or names the
# missing ones.  Usage: scripts/deps.sh [build|test|package]
set -euo pipefail

packages=(cmake make g++ pkg-config libpng-dev libx11-dev libx11-xcb-dev libxext-dev libxrandr-dev libxinerama-dev
          libxss-dev libxkbcommon-dev binutils-mingw-w64-x86-64)
if [[ "${1:-build}" == package ]]; then
    packages+=(dpkg-dev file fakeroot lintian debootstrap)
fi
if [[ "${1:-build}" == test ]]; then
    packages+=(libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev valgrind
               xvfb xserver-xephyr xdotool x11-utils x11-xserver-utils wmctrl openbox icewm xscreensaver xscreensaver-data
               xscreensaver-data-extra xsnow
               g++-mingw-w64-x86-64 g++-mingw-w64-i686 wine wine64
               emscripten nodejs chromium chromium-driver
               dpkg-dev file fakeroot lintian debootstrap gdb)
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
((${#missing[@]} == 0)) && exit 0

if [[ $(id -u) -eq 0 ]]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
    echo "Missing Debian packages: ${missing[*]}" >&2
    echo "Install them with: sudo apt-get install ${missing[*]}" >&2
    exit 1
fi
