#!/usr/bin/env bash
# Builds the web page (index.html, frima.js, frima.wasm and the help file, a
# static site) with Emscripten into build-web/, or into the folder given.
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-build-web}"
cmake -S . -B "$out" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/emscripten.cmake" >/dev/null
cmake --build "$out" -j"${FRIMA_WEB_JOBS:-8}"
