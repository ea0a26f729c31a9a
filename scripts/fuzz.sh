#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang in build-fuzz/ and runs
# each of them, all at once: by default for 20,000 inputs each, or for
# SECONDS seconds each when given.  Prints the executions per target; exits
# non-zero when a target found a fault (its input is kept in
# build-fuzz/artifacts/, the log in build-fuzz/logs/).
#
#   scripts/fuzz.sh            # bounded: -runs=20000 per target
#   scripts/fuzz.sh 600        # ten minutes per target
#
# The seed corpora in fuzz/corpus/ are read, never written: each run grows a
# copy of its own in build-fuzz/corpus/.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-}"
if [[ -n "$seconds" && ! "$seconds" =~ ^[0-9]+$ ]]; then
    echo "usage: scripts/fuzz.sh [SECONDS]" >&2
    exit 2
fi
targets=(profile script resource password help)
build=build-fuzz

for tool in clang clang++; do
    command -v "$tool" >/dev/null || { echo "fuzz.sh: $tool is needed (Debian: clang, libclang-rt-14-dev)" >&2; exit 1; }
done
CC=clang CXX=clang++ cmake -S fuzz -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" >/dev/null

mkdir -p "$build/artifacts" "$build/logs"
if [[ -n "$seconds" ]]; then
    limit=(-max_total_time="$seconds")
else
    limit=(-runs=20000)
fi

start=$(date +%s)
pids=()
for t in "${targets[@]}"; do
    corpus="$build/corpus/$t"
    rm -rf "$corpus"
    mkdir -p "$corpus"
    cp fuzz/corpus/"$t"/* "$corpus"/
    "$build/fuzz_$t" "${limit[@]}" -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$build/artifacts/$t-" "$corpus" >"$build/logs/$t.log" 2>&1 &
    pids+=($!)
done

failed=0
printf '%-10s %12s %8s %s\n' target executions corpus result
for i in "${!targets[@]}"; do
    t="${targets[$i]}"
    if wait "${pids[$i]}"; then result=ok; else result="FAULT (see $build/logs/$t.log)"; failed=1; fi
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$build/logs/$t.log" | tail -1)
    files=$(find "$build/corpus/$t" -type f | wc -l)
    printf '%-10s %12s %8s %s\n' "$t" "${runs:-?}" "$files" "$result"
done
echo "fuzzing took $(( $(date +%s) - start )) s"
if ((failed)); then
    grep -h -E "fuzz: |ERROR: |SUMMARY: " "$build"/logs/*.log >&2 || true
    ls "$build"/artifacts/ >&2
fi
exit "$failed"
