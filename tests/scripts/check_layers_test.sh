#!/usr/bin/env bash
# The layer check on small trees of its own: it passes includes that go down
# or stay level and fails, naming the file and line, on one that goes up, on
# a driver reaching into another, on start-up including a driver outside its
# table of drivers, and on a saver file that includes more than
# windows.h and the headers of the parts it calls.
set -euo pipefail
check=${1:?usage: check_layers_test.sh CHECK_SCRIPT}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# case name | expected status | expected text in the report | file=content ...
# (files relative to the tree's root)
run_case() {
    local name=$1 expected=$2 text=$3
    shift 3
    local tree="$work/$name"
    mkdir -p "$tree/platform"
    local entry
    for entry in "$@"; do
        mkdir -p "$(dirname "$tree/${entry%%=*}")"
        printf '%b\n' "${entry#*=}" > "$tree/${entry%%=*}"
    done
    local status=0 report
    report=$("$check" "$tree" 2>&1) || status=$?
    if [[ $status != "$expected" || $report != *"$text"* ]]; then
        echo "FAIL $name: status $status, report: $report (wanted $expected, \"$text\")"
        failures=$((failures + 1))
    fi
}

run_case down 0 "" \
    'platform/core/geometry.h=// geometry' \
    'platform/gdi/bitmap.h=#include "core/geometry.h"' \
    'platform/startup/main.cpp=#include <windows.h>\n#include <sys/wait.h>\n#include "gdi/bitmap.h"\n#include "backend/script.h"' \
    'platform/startup/drivers.cpp=#include "backend/x11/driver.h"' \
    'platform/backend/script.h=// shared' \
    'platform/backend/x11/driver.h=#include "gdi/bitmap.h"'
run_case level 0 "" \
    'platform/user/window.h=// window' \
    'platform/user/controls/button.cpp=#include "user/window.h"\n#include "button.h"' \
    'platform/user/controls/button.h=// button' \
    'platform/backend/x11/a.cpp=#include "x11/b.h"' \
    'platform/backend/b.h=// beside' \
    'platform/backend/x11/x11/b.h=// relative to the includer'
run_case up 1 'platform/core/context.h:2: core/ includes gdi/, which is above it' \
    'platform/core/context.h=// context\n#include "gdi/bitmap.h"' \
    'platform/gdi/bitmap.h=// bitmap'
run_case up_indented 1 'platform/user/a.cpp:1: user/ includes winhelp/' \
    'platform/user/a.cpp=  #  include "winhelp/help.h"' \
    'platform/winhelp/help.h=// help'
run_case up_in_angle_brackets 1 'platform/gdi/a.cpp:2: gdi/ includes user/' \
    'platform/gdi/a.cpp=#include <vector>\n#include <user/window.h>' \
    'platform/user/window.h=// window'
run_case up_from_beside 1 'platform/kernel/x/a.cpp:1: kernel/ includes backend/' \
    'platform/kernel/x/a.cpp=#include "../../backend/b.h"' \
    'platform/backend/b.h=// driver'
run_case unknown_folder 1 'platform/extras: not in the layer order' \
    'platform/extras/a.h=// a folder nobody placed'

# The drivers.
run_case driver_includes_driver 1 'platform/backend/web/a.cpp:2: the web driver includes the x11 driver' \
    'platform/backend/web/a.cpp=#include "backend/scale.h"\n#include "backend/x11/scale.h"' \
    'platform/backend/scale.h=// shared' \
    'platform/backend/x11/scale.h=// the driver'\''s own'
run_case driver_includes_driver_beside 1 'platform/backend/web/a.cpp:1: the web driver includes the x11 driver' \
    'platform/backend/web/a.cpp=#include "../x11/b.h"' \
    'platform/backend/x11/b.h=// the driver'\''s own'
run_case shared_includes_driver 1 'platform/backend/shared.cpp:1: what the drivers share includes the x11 driver' \
    'platform/backend/shared.cpp=#include "x11/b.h"' \
    'platform/backend/x11/b.h=// the driver'\''s own'
run_case startup_includes_driver 1 \
    'platform/startup/runtime.cpp:2: startup/ includes the x11 driver; only startup/drivers.cpp picks drivers' \
    'platform/startup/runtime.cpp=#include "drivers.h"\n#include "backend/x11/driver.h"' \
    'platform/startup/drivers.h=// the table' \
    'platform/backend/x11/driver.h=// the driver'\''s own'
run_case startup_includes_driver_beside 1 'platform/startup/main.cpp:1: startup/ includes the headless driver' \
    'platform/startup/main.cpp=#include "../backend/headless/driver.h"' \
    'platform/backend/headless/driver.h=// the driver'\''s own'
run_case platform_includes_saver 1 'platform/user/a.cpp:1: user/ includes the saver'\''s frame/' \
    'platform/user/a.cpp=#include "frame/frima.h"' \
    'frame/frima.h=#include <windows.h>'

# The saver, as the program has it.
saver_tree=(
    'platform/include/windows.h=// the public header'
    'platform/core/geometry.h=// the platform'\''s own'
    'win32/port.h=// the port'
    'frame/frima.h=#include <windows.h>'
    'frame/entry.cpp=#include "frame/frima.h"\n#include "scene/scene.h"\n#include "settings/settings.h"'
    'frame/saver_window.cpp=#include "frame/frima.h"\n#include "password/password.h"'
    'scene/scene.h=#include "frame/frima.h"'
    'scene/snow.cpp=#include "scene/scene.h"\n#include "settings/settings.h"'
    'settings/settings.h=#include "frame/frima.h"'
    'settings/configure.cpp=#include "password/password.h"\n#include "settings/settings.h"'
    'password/password.h=#include "frame/frima.h"'
    'password/close_gate.cpp=#include "password/password.h"\n#include "settings/settings.h"'
)
run_case saver 0 "" "${saver_tree[@]}"
run_case saver_includes_platform_header 1 \
    'scene/plow.cpp:2: the saver includes platform/core/geometry.h; it includes only windows.h and its own headers' \
    "${saver_tree[@]}" 'scene/plow.cpp=#include "scene/scene.h"\n#include "platform/core/geometry.h"'
run_case saver_includes_platform_header_beside 1 'scene/plow.cpp:1: the saver includes platform/core/geometry.h' \
    "${saver_tree[@]}" 'scene/plow.cpp=#include "../platform/core/geometry.h"'
run_case saver_includes_another_public_header 1 \
    "scene/plow.cpp:1: the saver includes the platform's windowsx.h, not windows.h" \
    "${saver_tree[@]}" 'platform/include/windowsx.h=// another' 'scene/plow.cpp=#include <windowsx.h>'
run_case saver_includes_a_library 1 'password/encode.cpp:1: the saver includes string.h' \
    "${saver_tree[@]}" 'password/encode.cpp=#include <string.h>'
run_case saver_header_includes_port 1 \
    'frame/frima.h:2: the saver includes win32/port.h; it includes only windows.h and its own headers' \
    "${saver_tree[@]}" 'frame/frima.h=#include <windows.h>\n#include "win32/port.h"'
run_case frame_header_includes_a_part 1 'frame/frima.h:2: frame/frima.h includes settings/settings.h' \
    "${saver_tree[@]}" 'frame/frima.h=#include <windows.h>\n#include "settings/settings.h"'
run_case part_header_includes_a_part 1 \
    'settings/settings.h:2: a part'\''s header includes password/password.h; it builds on frame/frima.h alone' \
    "${saver_tree[@]}" 'settings/settings.h=#include "frame/frima.h"\n#include "password/password.h"'
run_case part_includes_a_part_it_does_not_call 1 'scene/snow.cpp:2: scene/ includes password/, which it does not call' \
    "${saver_tree[@]}" 'scene/snow.cpp=#include "scene/scene.h"\n#include "password/password.h"'

exit $((failures > 0))
