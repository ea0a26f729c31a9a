#!/usr/bin/env bash
# Builds the web page with Emscripten into build-web/, or into the folder
# given: the static site (the page, frima.js, frima.wasm, the help file, the
# icons, the manifest and the service worker) in its site/ folder.
set -euo pipefail
cd "$(dirname "$0")/.."
out="${1:-build-web}"
cmake -S . -B "$out" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/emscripten.cmake" >/dev/null
cmake --build "$out" -j"${FRIMA_WEB_JOBS:-8}"
