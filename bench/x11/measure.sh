#!/usr/bin/env bash
# What the saver costs on a real X server, side by side with its peers:
# runs "frima /s" (30 flakes), xsnow, xscreensaver's deco and greynetic, and
# a client that only wakes as often as the saver's timer (the floor of
# waking), in turn on one private Xvfb, interleaved over several rounds, at
# each display size, and prints for each program the CPU share of one core
# used by the program and by the X server (from the nanoseconds the
# scheduler counts, min / median over the rounds), its peak memory beside what
# its memory is at the end (pages of files, its own, shared memory), how often
# it woke up, the screen pixels that changed and were sent a tick, and the
# ratios of frima's figures to the peers'.  A peer that is not installed is
# left out (the table says so).
#
#   bench/x11/measure.sh [FRIMA_EXECUTABLE] [SECONDS] [ROUNDS] [SIZES...]
#   (defaults: build/frima 60 3 1920x1080 3840x2160)
#
# PEERS="wake xsnow deco greynetic" (the default) names the peers to run;
# PEERS= runs frima alone.  BASELINE=EXECUTABLE runs another build of frima
# in turn with the first, as "baseline", for a before/after comparison in one
# run.
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
frima="${1:-$here/../../build/frima}"
seconds="${2:-60}"
rounds="${3:-3}"
shift $(( $# < 3 ? $# : 3 ))
sizes=("$@")
[ ${#sizes[@]} -gt 0 ] || sizes=(1920x1080 3840x2160)
[ -x "$frima" ] || { echo "measure.sh: no executable at $frima (build first)" >&2; exit 2; }
command -v Xvfb >/dev/null || { echo "measure.sh: Xvfb is not installed (package xvfb)" >&2; exit 2; }

find_peer() { # prints the first of the given paths or commands that exists
    local p
    for p in "$@"; do
        if [ -x "$p" ]; then echo "$p"; return; fi
        if command -v "$p" >/dev/null 2>&1; then command -v "$p"; return; fi
    done
}
peers=" ${PEERS-wake xsnow deco greynetic} "
xsnow="" deco="" greynetic="" wake=""
if [[ "$peers" == *" wake "* ]]; then
    wake="$(find_peer "$(dirname "$frima")/bench/wake_only" "$here/../../build/bench/wake_only")"
    [ -n "$wake" ] || echo "measure.sh: no wake_only client (built with the benchmarks): left out" >&2
fi
if [[ "$peers" == *" greynetic "* ]]; then
    greynetic="$(find_peer /usr/libexec/xscreensaver/greynetic /usr/lib/xscreensaver/greynetic)"
    [ -n "$greynetic" ] || echo "measure.sh: greynetic is not installed (package xscreensaver-data-extra): left out" >&2
fi
if [[ "$peers" == *" xsnow "* ]]; then
    xsnow="$(find_peer xsnow /usr/games/xsnow)"
    [ -n "$xsnow" ] || echo "measure.sh: xsnow is not installed (package xsnow): left out" >&2
fi
if [[ "$peers" == *" deco "* ]]; then
    deco="$(find_peer /usr/libexec/xscreensaver/deco /usr/lib/xscreensaver/deco)"
    [ -n "$deco" ] || echo "measure.sh: deco is not installed (package xscreensaver-data): left out" >&2
fi
baseline="${BASELINE:-}"
[ -z "$baseline" ] || [ -x "$baseline" ] || { echo "measure.sh: no executable at $baseline" >&2; exit 2; }

work="$(mktemp -d)"
server=""
program=""
stop() { # stop PID: ends a process this script started
    [ -n "$1" ] || return 0
    kill -TERM "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}
cleanup() {
    stop "$program"
    stop "$server"
    rm -rf "$work"
}
trap cleanup EXIT

cpu_ns() { # nanoseconds on a CPU of all threads of a process, as the scheduler counts them
    cat /proc/"$1"/task/*/schedstat 2>/dev/null | awk '{ t += $1 } END { printf "%.0f\n", t }'
}
status_field() { awk -v f="$2:" '$1 == f { print $2 }' "/proc/$1/status"; }
written() { awk '/^wchar:/ { print $2 }' "/proc/$1/io"; }
now_ns() { date +%s%N; }

# run NAME SIZE COMMAND...: starts the program, measures it over $seconds
# after a start-up of 3 s, and appends one line of figures to $work/results:
# name size program% server% peakKB wakeups/s socketBytes/s changedPerTick sentPerTick fileKB anonKB shmemKB
run() {
    local name="$1" size="$2"
    shift 2
    env FRIMA_X11_STATS=1 XDG_RUNTIME_DIR="$work/run" "$@" >/dev/null 2> "$work/$name.err" &
    program=$!
    sleep 3
    if ! kill -0 "$program" 2>/dev/null; then
        echo "measure.sh: $name ended at start: $(head -c 300 "$work/$name.err")" >&2
        program=""
        return
    fi
    local p0 s0 v0 w0 t0 p1 s1 v1 w1 t1 hwm file anon shmem
    p0="$(cpu_ns "$program")"; s0="$(cpu_ns "$server")"; v0="$(status_field "$program" voluntary_ctxt_switches)"
    w0="$(written "$program")"; t0="$(now_ns)"
    sleep "$seconds"
    p1="$(cpu_ns "$program")"; s1="$(cpu_ns "$server")"; v1="$(status_field "$program" voluntary_ctxt_switches)"
    w1="$(written "$program")"; t1="$(now_ns)"
    hwm="$(status_field "$program" VmHWM)"
    file="$(status_field "$program" RssFile)"; anon="$(status_field "$program" RssAnon)"; shmem="$(status_field "$program" RssShmem)"
    stop "$program"
    program=""
    local changed=0 sent=0
    if [[ "$name" == frima* || "$name" == baseline ]]; then
        changed="$(sed -n 's/.*changed pixels per present \([0-9]*\).*/\1/p' "$work/$name.err" | head -n1)"
        sent="$(sed -n 's/.*sent pixels per present \([0-9]*\).*/\1/p' "$work/$name.err" | head -n1)"
    fi
    awk -v n="$name" -v size="$size" -v p=$((p1 - p0)) -v s=$((s1 - s0)) -v v=$((v1 - v0)) -v w=$((w1 - w0)) \
        -v t=$((t1 - t0)) -v hwm="$hwm" -v c="${changed:-0}" -v x="${sent:-0}" \
        -v file="${file:-0}" -v anon="${anon:-0}" -v shmem="${shmem:-0}" 'BEGIN {
        secs = t / 1e9
        printf "%s %s %.4f %.4f %d %.1f %.0f %d %d %d %d %d\n", n, size, 100 * p / t, 100 * s / t, hwm, v / secs, w / secs, c, x,
            file, anon, shmem
    }' >> "$work/results"
}

: > "$work/results"
mkdir -p "$work/windows" "$work/run"
printf '[ScreenSaver.Glimmets]\nMax_Snow=30\nPWProtected=0\n' > "$work/windows/control.ini"
echo "frima${baseline:+, baseline}${wake:+, wake}${xsnow:+, xsnow}${deco:+, deco}${greynetic:+, greynetic}," \
     "${seconds} s each, ${rounds} interleaved rounds," \
     "on one private Xvfb per size" >&2
for size in "${sizes[@]}"; do
    # A server of our own on a free display number, on no network.
    exec 3> "$work/display"
    Xvfb -displayfd 3 -nolisten tcp -screen 0 "${size}x24" >/dev/null 2>&1 &
    server=$!
    exec 3>&-
    for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
    [ -s "$work/display" ] || { echo "measure.sh: Xvfb did not start at $size" >&2; exit 1; }
    export DISPLAY=":$(head -n1 "$work/display")"
    for round in $(seq "$rounds"); do
        echo "  $size round $round of $rounds" >&2
        # The saver's snow comes from its clock: each build of a round falls the same snow.
        clock=$(( round * 7919 ))
        run frima "$size" "$frima" --windir "$work/windows" --clock "$clock" /s
        [ -n "$baseline" ] && run baseline "$size" "$baseline" --windir "$work/windows" --clock "$clock" /s
        [ -n "$wake" ] && run wake "$size" "$wake"
        [ -n "$xsnow" ] && run xsnow "$size" "$xsnow" -root -defaults -noconfig -nomenu
        [ -n "$deco" ] && run deco "$size" "$deco" -root
        [ -n "$greynetic" ] && run greynetic "$size" "$greynetic" -root
    done
    stop "$server"
    server=""
done

# The table: min / median over the rounds; peak memory is the largest.
awk -v seconds="$seconds" -v rounds="$rounds" '
function sortn(a, n,    i, j, t) { for (i = 2; i <= n; ++i) for (j = i; j > 1 && a[j - 1] > a[j]; --j) { t = a[j]; a[j] = a[j - 1]; a[j - 1] = t } }
function median(a, n) { sortn(a, n); return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2 }
function minimum(a, n) { sortn(a, n); return a[1] }
{
    k = $2 SUBSEP $1
    if (!(k in count)) { order[++keys] = k }
    i = ++count[k]
    prog[k, i] = $3; serv[k, i] = $4; both[k, i] = $3 + $4
    if ($5 > hwm[k]) { hwm[k] = $5; file[k] = $10; anon[k] = $11; shmem[k] = $12 }
    wake[k, i] = $6; sock[k, i] = $7; chg[k, i] = $8; snt[k, i] = $9
}
END {
    printf "CPU as %% of one core, min / median of %d rounds of %d s\n\n", rounds, seconds
    printf "| size | program | together | program | server | peak RSS | RSS file / anon / shmem | wakeups/s | socket bytes/s | changed px/tick | sent px/tick |\n"
    printf "|---|---|---|---|---|---|---|---|---|---|---|\n"
    tickSeconds = 0.060 # frima ticks every 60 ms
    for (o = 1; o <= keys; ++o) {
        k = order[o]; split(k, part, SUBSEP); n = count[k]
        for (i = 1; i <= n; ++i) { a[i] = both[k, i]; b[i] = prog[k, i]; c[i] = serv[k, i]; d[i] = wake[k, i]; e[i] = sock[k, i]; g[i] = chg[k, i]; h[i] = snt[k, i] }
        tmin[k] = minimum(a, n); tmed[k] = median(a, n)
        wakes = median(d, n); ours = part[2] ~ /^frima/ || part[2] == "baseline" || part[2] == "wake"
        printf "| %s | %s | %.3f / %.3f | %.3f / %.3f | %.3f / %.3f | %.2f MB | %.2f / %.2f / %.2f MB | %s | %.0f | %s | %s |\n", part[1], part[2],
            tmin[k], tmed[k], minimum(b, n), median(b, n), minimum(c, n), median(c, n), hwm[k] / 1024,
            file[k] / 1024, anon[k] / 1024, shmem[k] / 1024,
            ours ? sprintf("%.1f (%.2f a tick)", wakes, wakes * tickSeconds) : sprintf("%.1f", wakes),
            median(e, n), (median(g, n) > 0 ? sprintf("%.0f", median(g, n)) : "-"),
            (median(h, n) > 0 ? sprintf("%.0f (%.2f x)", median(h, n), median(h, n) / median(g, n)) : "-")
        size[part[1]] = 1
    }
    # Each round runs the programs one after another, so the ratio within a
    # round shares its load; the median of those is the steadiest figure.
    printf "\nRatios of frima to the peers, program and server together (min / median / median of the ratios within each round):\n"
    for (s in size) for (p = 1; p <= 5; ++p) {
        peer = p == 1 ? "deco" : p == 2 ? "greynetic" : p == 3 ? "xsnow" : p == 4 ? "wake" : "baseline"; fk = s SUBSEP "frima"; q = s SUBSEP peer
        if ((fk in tmin) && (q in tmin) && tmin[q] > 0 && tmed[q] > 0) {
            n = count[fk] < count[q] ? count[fk] : count[q]; m = 0
            for (i = 1; i <= n; ++i) if (both[q, i] > 0) a[++m] = both[fk, i] / both[q, i]
            printf "  %s frima/%s: %.3f / %.3f / %.3f\n", s, peer, tmin[fk] / tmin[q], tmed[fk] / tmed[q], median(a, m)
        }
        else if (peer != "baseline" && peer != "wake")
            printf "  %s frima/%s: no figures\n", s, peer
    }
    printf "\nGoals (medians): frima/deco <= 1.0 at 1920x1080 and <= 1.5 at 3840x2160, frima/xsnow <= 0.01,\n"
    printf "sent <= 1.5 x changed, <= 2 wakeups a tick, peak RSS <= 8 MB:\n"
    for (s in size) {
        fk = s SUBSEP "frima"; if (!(fk in tmed)) continue
        limit = s == "1920x1080" ? 1.0 : 1.5
        dk = s SUBSEP "deco"; xk = s SUBSEP "xsnow"
        if ((dk in tmed) && tmed[dk] > 0) printf "  %s frima/deco %.2f: %s\n", s, tmed[fk] / tmed[dk], (tmed[fk] / tmed[dk] <= limit ? "met" : "not met")
        if ((xk in tmed) && tmed[xk] > 0) printf "  %s frima/xsnow 1/%.0f: %s\n", s, tmed[xk] / tmed[fk], (tmed[fk] / tmed[xk] <= 0.01 ? "met" : "not met")
        n = count[fk]; for (i = 1; i <= n; ++i) { g[i] = chg[fk, i]; h[i] = snt[fk, i]; d[i] = wake[fk, i] }
        r = median(h, n) / (median(g, n) > 0 ? median(g, n) : 1)
        printf "  %s sent/changed %.2f: %s; wakeups a tick %.2f: %s; peak RSS %.2f MB: %s\n", s, r, (r <= 1.5 ? "met" : "not met"),
            median(d, n) * tickSeconds, (median(d, n) * tickSeconds <= 2 ? "met" : "not met"), hwm[fk] / 1024, (hwm[fk] <= 8192 ? "met" : "not met")
    }
}' "$work/results"
