#!/usr/bin/env bash
# Builds the reliability tests (and only what they need) in build-rel/ and
# runs them: the input storms, the settings crash safety, the
# fault-injection table and the bounded soak.
#
#   scripts/reliability/run.sh          # the bounded versions (as in CI)
#   scripts/reliability/run.sh --full   # 100,000-event storms and the
#                                       # 1,000,000-tick soak
set -euo pipefail
cd "$(dirname "$0")/../.."

full=0
case "${1:-}" in
"") ;;
--full) full=1 ;;
*) echo "usage: scripts/reliability/run.sh [--full]" >&2; exit 2 ;;
esac

cmake -S . -B build-rel -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-rel -j"$(nproc)" --target reliability_tests settings_writer frima >/dev/null

events=20000
((full)) && events=100000
status=0
FRIMA_STORM_EVENTS=$events ctest --test-dir build-rel -L reliability -E reliability.soak --output-on-failure -V \
    -j"$(nproc)" --timeout 1800 >build-rel/reliability.log 2>&1 || status=$?
# The figures the tests print, and what failed.
grep -E "\[ figures  \]|tests passed|\(Failed\)|\(Timeout\)" build-rel/reliability.log | sed 's/^[0-9]*: //' || true
((status == 0)) || echo "reliability: failures, see build-rel/reliability.log" >&2
ticks=100000
((full)) && ticks=1000000
scripts/soak.sh --ticks "$ticks" --frima build-rel/frima || status=1
exit "$status"
