#!/usr/bin/env bash
# Memory and undefined-behaviour checks.
#
# 1. AddressSanitizer and UndefinedBehaviorSanitizer: the whole project
#    built in build-asan/ with -fsanitize=address,undefined, and the whole
#    ctest suite run in it; the first report ends the program that made it
#    (halt_on_error), so the test that ran it fails.
# 2. Valgrind: one end-to-end run of the saver (build/frima, built by
#    scripts/build.sh when missing) for 30 s of virtual time, with a script
#    that opens the password prompt and refuses it twice; no error and no
#    definite leak allowed.
#
#   scripts/sanitize.sh               # both
#   scripts/sanitize.sh asan          # only the first
#   scripts/sanitize.sh valgrind      # only the second
set -euo pipefail
cd "$(dirname "$0")/.."

what="${1:-all}"
case "$what" in all | asan | valgrind) ;; *) echo "usage: scripts/sanitize.sh [asan|valgrind]" >&2; exit 2 ;; esac
failed=0

if [[ "$what" != valgrind ]]; then
    start=$(date +%s)
    # GCC's flow analysis misreads std::function inside std::regex once the
    # sanitizers instrument it; the warning says nothing about our code.
    flags="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined -Wno-maybe-uninitialized"
    # The Windows build under Wine has nothing for the sanitizers to see; the plain run has it.
    cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DFRIMA_WINE_TESTS=OFF \
        -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
        -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
    cmake --build build-asan -j"$(nproc)" >/dev/null
    built=$(date +%s)
    export ASAN_OPTIONS="halt_on_error=1:abort_on_error=0:detect_leaks=1:print_summary=1"
    export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
    # The soak measures memory, which the sanitizers inflate on purpose: it runs in the plain build only.
    # So do the Windows and browser builds and their tests: their programs are not built with the sanitizers.
    if ctest --test-dir build-asan --output-on-failure -j"$(nproc)" --timeout 600 \
        -E "^(reliability\.soak|windows\.build|wine|web\..*)$" \
        >build-asan/ctest.log 2>&1; then
        result=ok
    else
        result=FAILED
        failed=1
        # The failing tests by name, then what the sanitizers and the tests said.
        sed -n '/^The following tests FAILED:/,$p' build-asan/ctest.log >&2 || true
        grep -E "ERROR: |runtime error|: Failure$|\*\*\*Timeout|\*\*\*Failed" build-asan/ctest.log | head -40 >&2 || true
    fi
    summary=$(grep -E "tests passed" build-asan/ctest.log || echo "no summary")
    echo "sanitizers: $summary; build $((built - start)) s, tests $(( $(date +%s) - built )) s: $result"
    echo "  (full log: build-asan/ctest.log)"
fi

if [[ "$what" != asan ]]; then
    command -v valgrind >/dev/null || { echo "sanitize.sh: valgrind is needed (Debian: valgrind)" >&2; exit 1; }
    [[ -x build/frima ]] || scripts/build.sh
    dir=$(mktemp -d "${TMPDIR:-/tmp}/frima-valgrind-XXXXXX")
    trap 'rm -rf "$dir"' EXIT
    mkdir -p "$dir/windows" "$dir/runtime"
    # Protected, with the stored form of a made-up password ("abc"); the
    # prompt is refused with a wrong one (and its notice), then with Esc.
    printf '[ScreenSaver.Glimmets]\r\nPWProtected=1\r\n\r\n[ScreenSaver]\r\nPassword=kiC\r\n' >"$dir/windows/control.ini"
    printf 'wait 2000\nkey A\nwait 300\ntype Birch\nkey Enter\nwait 300\nkey Enter\nwait 2000\n' >"$dir/script.txt"
    printf 'move 10 10\nmove 40 40\nwait 300\nkey Esc\nwait 1000\n' >>"$dir/script.txt"
    start=$(date +%s)
    status=0
    XDG_RUNTIME_DIR="$dir/runtime" valgrind --error-exitcode=1 --leak-check=full --errors-for-leak-kinds=definite \
        --log-file="$dir/valgrind.txt" build/frima --headless --windir "$dir/windows" --input "$dir/script.txt" \
        --for 30000 -- /s >/dev/null 2>&1 || status=$?
    errors=$(sed -n 's/.*ERROR SUMMARY: \([0-9]*\) errors.*/\1/p' "$dir/valgrind.txt" | tail -1)
    definite=$(sed -n 's/.*definitely lost: \([0-9,]*\) bytes.*/\1/p' "$dir/valgrind.txt" | tail -1)
    if [[ $status -eq 124 && "${errors:-x}" == 0 ]]; then result=ok; else result=FAILED; failed=1; fi
    echo "valgrind: exit status $status (124 expected), ${errors:-?} errors, ${definite:-0} bytes definitely lost," \
        "$(( $(date +%s) - start )) s: $result"
    if [[ $result != ok ]]; then
        cp "$dir/valgrind.txt" build/valgrind.txt
        grep -E "Invalid|uninitialised|definitely lost|ERROR SUMMARY" build/valgrind.txt | head -20 >&2 || true
        echo "  (full log: build/valgrind.txt)" >&2
    fi
fi
exit "$failed"
