#!/usr/bin/env bash
# What the saver costs on a real X server: runs "frima /s" with 30 flakes on
# a private 1920x1080 Xvfb for a while, then xsnow on the same server, and
# prints for each the CPU share of one core used by the program and by the X
# server, the program's peak memory and what it sent to the server.
#
#   bench/x11/measure.sh [FRIMA_EXECUTABLE] [SECONDS]
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
frima="${1:-$here/../../build/frima}"
seconds="${2:-60}"
[ -x "$frima" ] || { echo "measure.sh: no executable at $frima (build first)" >&2; exit 2; }
command -v Xvfb >/dev/null || { echo "measure.sh: Xvfb is not installed (package xvfb)" >&2; exit 2; }

xsnow="$(command -v xsnow || true)"
[ -z "$xsnow" ] && [ -x /usr/games/xsnow ] && xsnow=/usr/games/xsnow
if [ -z "$xsnow" ] && [ "$(id -u)" = 0 ]; then
    echo "installing xsnow for the comparison..." >&2
    apt-get install -y xsnow >/dev/null 2>&1 || { apt-get update >/dev/null 2>&1 && apt-get install -y xsnow >/dev/null 2>&1; } || true
    xsnow="$(command -v xsnow || true)"
    [ -z "$xsnow" ] && [ -x /usr/games/xsnow ] && xsnow=/usr/games/xsnow
fi

work="$(mktemp -d)"
server=""
cleanup() {
    [ -n "$server" ] && kill "$server" 2>/dev/null && wait "$server" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

# A server of our own on a free display number, on no network.
exec 3> "$work/display"
Xvfb -displayfd 3 -nolisten tcp -screen 0 1920x1080x24 >/dev/null 2>&1 &
server=$!
exec 3>&-
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "measure.sh: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"

ticks_per_second="$(getconf CLK_TCK)"
cpu_ticks() { # utime + stime of a process, in clock ticks
    local stat
    stat="$(cat "/proc/$1/stat")"
    stat="${stat##*) }" # the fields after the command name
    set -- $stat
    echo $(( ${12} + ${13} ))
}
written() { awk '/^wchar:/ { print $2 }' "/proc/$1/io"; }
peak_kb() { awk '/^VmHWM:/ { print $2 }' "/proc/$1/status"; }
now_ns() { date +%s%N; }

# measure NAME PID: prints one line of figures for the program over $seconds.
measure() {
    local name="$1" pid="$2"
    sleep 2 # past the start-up
    local p0 s0 w0 t0 p1 s1 w1 t1
    p0="$(cpu_ticks "$pid")"; s0="$(cpu_ticks "$server")"; w0="$(written "$pid")"; t0="$(now_ns)"
    sleep "$seconds"
    p1="$(cpu_ticks "$pid")"; s1="$(cpu_ticks "$server")"; w1="$(written "$pid")"; t1="$(now_ns)"
    local hwm
    hwm="$(peak_kb "$pid")"
    awk -v n="$name" -v p=$((p1 - p0)) -v s=$((s1 - s0)) -v w=$((w1 - w0)) -v t=$((t1 - t0)) \
        -v hz="$ticks_per_second" -v hwm="$hwm" 'BEGIN {
        secs = t / 1e9
        printf "%-7s program %6.3f%%  X server %6.3f%%  together %6.3f%%  peak memory %6.2f MB  socket bytes %9.0f/s (%7.0f per 60 ms tick)\n",
            n, 100 * p / hz / secs, 100 * s / hz / secs, 100 * (p + s) / hz / secs, hwm / 1024, w / secs, w / secs * 0.06
    }'
}

# --- frima ---
mkdir -p "$work/windows" "$work/run"
printf '[ScreenSaver.Glimmets]\nMax_Snow=30\nPWProtected=0\n' > "$work/windows/control.ini"
FRIMA_X11_STATS=1 XDG_RUNTIME_DIR="$work/run" "$frima" --windir "$work/windows" /s 2> "$work/frima.err" &
frima_pid=$!
echo "frima and xsnow, ${seconds} s each on a 1920x1080 Xvfb ($DISPLAY); CPU as a share of one core" >&2
frima_line="$(measure frima "$frima_pid")"
kill -TERM "$frima_pid"
wait "$frima_pid" || true
echo "$frima_line"
stats="$(grep 'x11 stats' "$work/frima.err" || true)"
if [ -n "$stats" ]; then
    echo "        ${stats#frima: }"
    echo "$stats" | awk '{
        for (i = 1; i <= NF; ++i) if ($i == "per" && $(i + 1) == "present") { gsub(",", "", $(i + 2)); b = $(i + 2) }
        printf "        image bytes per tick (one present a tick): %d, %.1f%% of a whole 1920x1080 frame\n", b, 100 * b / (1920 * 1080 * 4)
    }'
else
    echo "        (no statistics from frima: $(head -c 300 "$work/frima.err"))"
fi

# --- xsnow ---
if [ -n "$xsnow" ]; then
    "$xsnow" -root -defaults -noconfig -nomenu >/dev/null 2>&1 &
    xsnow_pid=$!
    xsnow_line="$(measure xsnow "$xsnow_pid")"
    kill -TERM "$xsnow_pid" 2>/dev/null || true
    wait "$xsnow_pid" 2>/dev/null || true
    echo "$xsnow_line"
else
    echo "xsnow   not installed (run as root to have it installed), no comparison"
fi
