#!/usr/bin/env bash
# Builds FRIMA and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh test
scripts/build.sh
status=0
ctest --test-dir build --output-on-failure --no-tests=error -j"$(nproc)" --timeout 300 || status=$?

# ctest lists skipped tests without their reasons: give each one's from its
# output (a suite CMake left out says why in its own).
log=build/Testing/Temporary/LastTest.log
skipped=""
[[ -f "$log" ]] && skipped=$(awk '/^[0-9]+\/[0-9]+ Test: / { name = $3; reason = "" }
     / Skipped$/ { if ((getline line) > 0) reason = line }
     /^Left out: / { reason = $0 }
     /^Test Pass Reason:/ { if ((getline line) > 0 && line ~ /^Skip/)
                                printf "Skipped %s: %s\n", name, reason == "" ? "no reason given" : reason }' "$log")
[[ -n "$skipped" ]] && echo "$skipped"
((status == 0)) || exit "$status"
# CI has every package: a suite that could not run for want of one fails it.
if [[ "${CI:-}" == true ]] && grep -qE "Left out: | not installed" <<<"$skipped"; then
    echo "CI: suites could not run (above)" >&2
    exit 1
fi

# In CI also the Debian packages, built twice and looked into, and as root
# installed into a fresh Debian made by debootstrap and purged again (about a
# minute), and the bounded reliability runs: fuzzing, valgrind, and the whole
# suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
if [[ "${CI:-}" == true || "${FRIMA_PACKAGE:-}" == 1 ]]; then
    if [[ $(id -u) -eq 0 ]]; then scripts/package.sh --chroot; else scripts/package.sh --check; fi
fi
if [[ "${CI:-}" == true || "${FRIMA_RELIABILITY:-}" == 1 ]]; then
    scripts/fuzz.sh
    scripts/sanitize.sh valgrind
    scripts/sanitize.sh asan
fi
