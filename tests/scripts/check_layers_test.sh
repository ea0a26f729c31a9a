#!/usr/bin/env bash
# The layer check on small trees of its own: it passes includes that go down
# or stay level and fails, naming the file and line, on one that goes up.
set -euo pipefail
check=${1:?usage: check_layers_test.sh CHECK_SCRIPT}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# case name | expected status | expected text in the report | file=content ...
run_case() {
    local name=$1 expected=$2 text=$3
    shift 3
    local tree="$work/$name"
    mkdir -p "$tree/platform"
    local entry
    for entry in "$@"; do
        mkdir -p "$(dirname "$tree/platform/${entry%%=*}")"
        printf '%b\n' "${entry#*=}" > "$tree/platform/${entry%%=*}"
    done
    local status=0 report
    report=$("$check" "$tree" 2>&1) || status=$?
    if [[ $status != "$expected" || $report != *"$text"* ]]; then
        echo "FAIL $name: status $status, report: $report (wanted $expected, \"$text\")"
        failures=$((failures + 1))
    fi
}

run_case down 0 "" \
    'core/geometry.h=// geometry' \
    'gdi/bitmap.h=#include "core/geometry.h"' \
    'startup/main.cpp=#include <windows.h>\n#include <sys/wait.h>\n#include "gdi/bitmap.h"\n#include "backend/x11/driver.h"' \
    'backend/x11/driver.h=#include "gdi/bitmap.h"'
run_case level 0 "" \
    'user/window.h=// window' \
    'user/controls/button.cpp=#include "user/window.h"\n#include "button.h"' \
    'user/controls/button.h=// button' \
    'backend/x11/a.cpp=#include "x11/b.h"' \
    'backend/b.h=// beside' \
    'backend/x11/x11/b.h=// relative to the includer'
run_case up 1 'platform/core/context.h:2: core/ includes gdi/, which is above it' \
    'core/context.h=// context\n#include "gdi/bitmap.h"' \
    'gdi/bitmap.h=// bitmap'
run_case up_indented 1 'platform/user/a.cpp:1: user/ includes winhelp/' \
    'user/a.cpp=  #  include "winhelp/help.h"' \
    'winhelp/help.h=// help'
run_case up_in_angle_brackets 1 'platform/gdi/a.cpp:2: gdi/ includes user/' \
    'gdi/a.cpp=#include <vector>\n#include <user/window.h>' \
    'user/window.h=// window'
run_case up_from_beside 1 'platform/kernel/x/a.cpp:1: kernel/ includes backend/' \
    'kernel/x/a.cpp=#include "../../backend/b.h"' \
    'backend/b.h=// driver'
run_case unknown_folder 1 'platform/extras: not in the layer order' \
    'extras/a.h=// a folder nobody placed'

exit $((failures > 0))
