#!/usr/bin/env bash
# Builds the Windows screen saver with mingw-w64, as the README says:
# build-win/frima.scr (64-bit, with the test build and the Wine driver beside
# it) and build-win32/frima.scr (32-bit), in DIR (default: the source tree).
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-.}"
cmake -S . -B "$out/build-win" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
    -DFRIMA_WINDOWS_TEST_PROGRAMS=ON >/dev/null
cmake --build "$out/build-win" -j"$(nproc)"
cmake -S . -B "$out/build-win32" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-i686.cmake \
    -DFRIMA_WINDOWS_TEST_PROGRAMS=OFF >/dev/null
cmake --build "$out/build-win32" -j"$(nproc)"
