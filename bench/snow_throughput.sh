#!/bin/sh
# Headless whole-run throughput of the saver: runs `frima --headless --for 60*N -- /s`
# at 640x480 and 1920x1080 (30 flakes, the default) and prints ticks per second.
#   bench/snow_throughput.sh [path/to/frima] [ticks]
set -eu

frima=${1:-$(dirname "$0")/../build/frima}
ticks=${2:-20000}
[ -x "$frima" ] || { echo "no executable at $frima (give its path as the first argument)" >&2; exit 2; }

work=$(mktemp -d /tmp/frima-throughput-XXXXXX)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/windows"

now() { date +%s.%N; }

echo "frima: $frima"
echo "ticks per run: $ticks (virtual time $((60 * ticks)) ms)"
for size in 640x480 1920x1080; do
    start=$(now)
    status=0
    XDG_RUNTIME_DIR=$work "$frima" --headless --screen "$size" --clock 1 --windir "$work/windows" \
        --for $((60 * ticks)) -- /s || status=$?
    end=$(now)
    if [ "$status" -ne 124 ]; then
        echo "$size: the run ended with status $status, expected 124" >&2
        exit 1
    fi
    awk -v s="$start" -v e="$end" -v n="$ticks" -v size="$size" \
        'BEGIN { t = e - s; printf "%-10s %8d ticks in %7.3f s: %9.0f ticks/s, %7.2f us/tick\n", size, n, t, n / t, 1e6 * t / n }'
done
