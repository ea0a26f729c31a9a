#!/usr/bin/env bash
# Builds the program alone and runs it: scripts/run.sh [frima options] [--] [/s | /c | ...]
# On a desktop (DISPLAY set) it runs there; otherwise it runs headless for ten
# virtual seconds and leaves the last screen in build/snapshot.png.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh build
mkdir -p build
log=build/run-build.log
echo "frima: building the program in build/ (log in $log)"
if ! { cmake -S . -B build -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" &&
       cmake --build build --target frima -j"${JOBS:-$(nproc)}"; } >"$log" 2>&1; then
    tail -n 40 "$log" >&2
    echo "frima: the build failed; the whole log is in $log" >&2
    exit 1
fi
if [[ -n "${DISPLAY:-}" ]]; then
    echo "frima: running on display $DISPLAY"
    exec build/frima "$@"
fi
echo "frima: no display, so running headless for 10 virtual seconds"
status=0
build/frima --headless --for 10000 --snapshot build/snapshot.png "$@" || status=$?
# 124 is --for ending the run, which is what was asked for here.
if ((status == 124)); then
    echo "frima: done; the last screen is in build/snapshot.png"
    exit 0
fi
exit "$status"
