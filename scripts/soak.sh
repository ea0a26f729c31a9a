#!/usr/bin/env bash
# Soak: a long headless run of the password-protected saver, with plow
# passes (every 1,501 ticks) and a dismissal attempt every 30 s of virtual
# time whose prompt is refused (a wrong password and its notice, Esc, or a
# mouse move and Esc).  The platform reports its live objects and the
# process its memory (FRIMA_STATS_EVERY); the script prints them at
# intervals and fails unless, outside the attempts, every count is the same
# from start to end and the peak memory stops growing after the first tenth.
#
#   scripts/soak.sh                       # 1,000,000 ticks (60,000,000 ms)
#   scripts/soak.sh --ticks 100000        # the bounded run of CI
#   scripts/soak.sh --frima build/frima --samples 20
set -euo pipefail
cd "$(dirname "$0")/.."

ticks=1000000
frima=build/frima
samples=20
while (($#)); do
    case "$1" in
    --ticks) ticks="$2"; shift 2 ;;
    --frima) frima="$2"; shift 2 ;;
    --samples) samples="$2"; shift 2 ;;
    *) echo "usage: scripts/soak.sh [--ticks N] [--frima PATH] [--samples K]" >&2; exit 2 ;;
    esac
done
[[ -x "$frima" ]] || { echo "soak.sh: no executable $frima (run scripts/build.sh)" >&2; exit 1; }

dir=$(mktemp -d "${TMPDIR:-/tmp}/frima-soak-XXXXXX")
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/windows" "$dir/runtime"

# Protected, with the stored form of a made-up password ("abc"); the
# attempts type another one.
printf '[ScreenSaver.Glimmets]\r\nMax_Snow=30\r\nPWProtected=1\r\n\r\n[ScreenSaver]\r\nPassword=kiC\r\n' \
    >"$dir/windows/control.ini"

period=30000 # ms from one attempt to the next
busy=1500    # ms an attempt takes, prompt open to prompt gone
duration=$((ticks * 60))
cycles=$((duration / period - 1))
{
    for ((i = 0; i < cycles; i++)); do
        echo "wait $((period - busy))"
        case $((i % 3)) in
        0) printf 'key A\nwait 300\ntype Birch\nkey Enter\nwait 300\nkey Enter\nwait 900\n' ;;
        1) printf 'key Shift+F5\nwait 300\ntype Birch\nwait 300\nkey Esc\nwait 900\n' ;;
        2) printf 'move 100 100\nmove 140 160\nwait 600\nkey Esc\nwait 900\n' ;;
        esac
    done
} >"$dir/script.txt"

every=$((ticks / samples))
((every > 0)) || every=1
start=$(date +%s%N)
status=0
FRIMA_STATS_EVERY=$every XDG_RUNTIME_DIR="$dir/runtime" "$frima" --headless --windir "$dir/windows" \
    --input "$dir/script.txt" --for "$duration" -- /s 2>"$dir/stats.txt" >/dev/null || status=$?
elapsed_ms=$((($(date +%s%N) - start) / 1000000))

if ((status != 124)); then
    echo "soak.sh: the saver ended with status $status, not 124 at the end of --for" >&2
    grep -v '^frima-stats' "$dir/stats.txt" | head -20 >&2
    exit 1
fi

# One sample a line; quiet samples are those outside an attempt.
awk -v period="$period" -v busy="$busy" -v ticks="$ticks" -v elapsed_ms="$elapsed_ms" '
/^frima-stats / {
    for (i = 2; i <= NF; i++) { split($i, kv, "="); v[kv[1]] = kv[2] }
    n++
    t = int(v["ms"] / 60)
    phase = v["ms"] % period
    quiet = v["ms"] >= period && phase < period - busy - 100
    counts = sprintf("windows=%s dcs=%s bitmaps=%s brushes=%s pens=%s fonts=%s icons=%s cursors=%s menus=%s handles=%s timers=%s",
                     v["windows"], v["dcs"], v["bitmaps"], v["brushes"], v["pens"], v["fonts"], v["icons"],
                     v["cursors"], v["menus"], v["handles"], v["timers"])
    note = quiet ? "" : "  (during an attempt)"
    if (quiet) {
        q++
        if (q == 1) first = counts
        else if (counts != first) { bad = 1; note = "  <- differs" }
    }
    if (n == 1) printf "%10s %8s %5s %8s %6s %5s %8s %7s %10s %10s\n", "tick", "windows", "dcs", "bitmaps", "icons", "gdi", "handles", "timers", "rss kB", "peak kB"
    printf "%10d %8s %5s %8s %6s %5s %8s %7s %10s %10s%s\n", t, v["windows"], v["dcs"], v["bitmaps"], v["icons"], v["gdi"],
           v["handles"], v["timers"], v["rss_kb"], v["peak_kb"], note
    if (t <= ticks / 10) early = v["peak_kb"]
    last = v["peak_kb"]
    lastCounts = counts
}
END {
    elapsed = elapsed_ms / 1000
    if (q < 2) { print "soak.sh: too few samples outside the attempts"; exit 1 }
    growth = last - early
    printf "%d ticks in %.1f s (%.0f ticks/s); %d samples, %d outside attempts\n", ticks, elapsed, ticks / elapsed, n, q
    printf "first: %s\nlast:  %s\n", first, lastCounts
    printf "peak memory %d kB after the first tenth, %d kB at the end (%+d kB)\n", early, last, growth
    if (bad) { print "soak.sh: live objects changed between samples outside the attempts"; exit 1 }
    if (growth > 1024) { print "soak.sh: peak memory kept growing"; exit 1 }
    print "flat: yes"
}' "$dir/stats.txt"
