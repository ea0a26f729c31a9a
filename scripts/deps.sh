#!/usr/bin/env bash
# Installs the Debian packages FRIMA needs (when run as root), or names the
# missing ones.  Usage: scripts/deps.sh [build|test|package]
# Without root it goes on when only the packages of some test suites are
# missing (CMake leaves those suites out and the tests report them as
# skipped), and stops when the program itself could not be built.  In CI
# (CI=true) every package must be there.
set -euo pipefail

# What the program cannot be built without.
required=(cmake make g++ pkg-config libpng-dev binutils-mingw-w64-x86-64)
# The X11 and Wayland drivers; without them the program runs headless only.
packages=(libx11-dev libx11-xcb-dev libxcb-randr0-dev libxext-dev libxrandr-dev libxinerama-dev libxss-dev libxkbcommon-dev
          libwayland-dev wayland-protocols libwayland-bin)
if [[ "${1:-build}" == package ]]; then
    required+=(dpkg-dev debhelper devscripts file lintian appstream debootstrap)
fi
if [[ "${1:-build}" == test ]]; then
    packages+=(libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev valgrind
               xvfb xserver-xephyr xdotool x11-utils x11-xserver-utils wmctrl openbox icewm xscreensaver xscreensaver-data
               xscreensaver-data-extra xsnow
               g++-mingw-w64-x86-64 g++-mingw-w64-i686 wine wine64
               emscripten nodejs chromium chromium-driver
               dpkg-dev debhelper devscripts file lintian appstream debootstrap gdb
               sway swayidle swaylock grim wtype wev xwayland weston)
fi

installed() {
    dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}
missing=()
missing_required=()
for p in "${required[@]}"; do
    installed "$p" || { missing+=("$p"); missing_required+=("$p"); }
done
for p in "${packages[@]}"; do
    installed "$p" || missing+=("$p")
done
((${#missing[@]} == 0)) && exit 0

if [[ $(id -u) -eq 0 ]]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
    exit 0
fi

echo "Missing Debian packages: ${missing[*]}" >&2
echo "Install them with: sudo apt-get install ${missing[*]}" >&2
if ((${#missing_required[@]})); then
    echo "The program cannot be built without: ${missing_required[*]}" >&2
    exit 1
fi
if [[ "${CI:-}" == true ]]; then
    echo "CI needs every package." >&2
    exit 1
fi
echo "Going on: what needs the missing packages is left out or skipped." >&2
