#!/usr/bin/env bash
# Checks that the tree keeps its include order:
# - the platform reads bottom-up: a file in one of platform/'s folders
#   includes only from its own folder and the folders below it, and never
#   the saver or its Windows port;
# - a display driver (a folder of platform/backend/) includes no other
#   driver, and what the drivers share (platform/backend/'s own files)
#   includes none of them;
# - start-up picks the driver in one file, startup/drivers.cpp (the table of
#   drivers by name): no other start-up file includes a driver's headers;
# - the saver (frame/, scene/, settings/, password/) is a Win16 program: it
#   includes the platform's public headers (platform/include/) and its own
#   headers only, its headers only the frame's header, which includes
#   windows.h alone (so it knows no port), and a part includes only the
#   parts it calls.
# Usage: check-layers.sh [SOURCE_ROOT]; exits 1 and names each offending
# include, or a platform folder missing from the order below.
set -euo pipefail
root=${1:-"$(dirname "$0")/.."}
platform="$root/platform"

# The layers, bottom first.
layers=(include core kernel gdi user winhelp backend startup)

# The saver's parts and the parts each one calls: the entry starts the scene
# and the configuration dialog and the saver window asks the close gate; the
# flake field reads the flake count; the configuration dialog opens the
# change-password dialog; the prompts read the saver's texts and values.
saver=(frame scene settings password)
declare -A calls=([frame]="scene settings password" [scene]="settings" [settings]="password"
                  [password]="settings")
frame_header=frame/frima.h

declare -A rank
for i in "${!layers[@]}"; do rank[${layers[$i]}]=$i; done
declare -A saver_part
for part in "${saver[@]}"; do saver_part[$part]=1; done

status=0
fail() {
    echo "$1" >&2
    status=1
}

for folder in "$platform"/*/; do
    folder=$(basename "$folder")
    [[ -n ${rank[$folder]:-} ]] || fail "platform/$folder: not in the layer order of ${0##*/}"
done

# Every include of the C and C++ sources under the folders given, as
# FILE:LINE:INCLUDED.
includes() {
    local folders=()
    local f
    for f in "$@"; do [[ -d $f ]] && folders+=("$f"); done
    ((${#folders[@]})) || return 0
    grep -rnE --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]' "${folders[@]}" |
        sed -E 's/^([^:]+):([0-9]+):[^"<]*["<]([^">]+)[">].*/\1:\2:\3/' | sort -t: -k1,1 -k2,2n || true
}

# The included file relative to BASE: beside the includer when it is there,
# else as named (BASE is on the include path).
resolve() {
    local base=$1 directory=$2 included=$3 target
    if [[ -e "$base/$directory/$included" ]]; then
        target=$directory/$included
        [[ $target == *..* ]] && target=$(realpath -m --relative-to="$base" "$base/$target")
    else
        target=$included
    fi
    echo "$target"
}

# The platform.
while IFS=: read -r file line included; do
    relative=${file#"$platform"/}
    layer=${relative%%/*}
    [[ -n ${rank[$layer]:-} ]] || continue
    own=${rank[$layer]}
    directory=${relative%/*}
    target=$(resolve "$platform" "$directory" "$included")
    [[ $target == */* ]] || continue
    target_layer=${target%%/*}
    where="platform/$relative:$line"
    if [[ -n ${saver_part[$target_layer]:-} || $target_layer == win32 ]]; then
        fail "$where: $layer/ includes the saver's $target_layer/"
    elif [[ ${rank[$target_layer]:--1} -gt $own ]]; then
        fail "$where: $layer/ includes $target_layer/, which is above it"
    fi
    # The drivers: platform/backend/DRIVER/...
    if [[ $layer == startup && $target == backend/*/* && $relative != startup/drivers.cpp ]]; then
        target_driver=${target#backend/}
        fail "$where: startup/ includes the ${target_driver%%/*} driver; only startup/drivers.cpp picks drivers"
    fi
    [[ $layer == backend && $target_layer == backend && $target == backend/*/* ]] || continue
    target_driver=${target#backend/}
    target_driver=${target_driver%%/*}
    own_driver=
    if [[ $relative == backend/*/* ]]; then
        own_driver=${relative#backend/}
        own_driver=${own_driver%%/*}
    fi
    [[ $own_driver == "$target_driver" ]] && continue
    if [[ -n $own_driver ]]; then
        fail "$where: the $own_driver driver includes the $target_driver driver"
    else
        fail "$where: what the drivers share includes the $target_driver driver"
    fi
done < <(includes "$platform")

# The saver.
saver_folders=()
for part in "${saver[@]}"; do saver_folders+=("$root/$part"); done
while IFS=: read -r file line included; do
    relative=${file#"$root"/}
    part=${relative%%/*}
    directory=${relative%/*}
    target=$(resolve "$root" "$directory" "$included")
    where="$relative:$line"
    target_part=${target%%/*}
    if [[ $target != */* && -e "$platform/include/$target" ]]; then
        [[ $target == windows.h ]] || fail "$where: the saver includes the platform's $target, not windows.h"
        continue
    fi
    if [[ $target != */* || -z ${saver_part[$target_part]:-} || ! -e "$root/$target" ]]; then
        fail "$where: the saver includes $target; it includes only windows.h and its own headers"
        continue
    fi
    if [[ $relative == "$frame_header" ]]; then
        fail "$where: $frame_header includes $target; it builds on windows.h alone"
    elif [[ $relative == *.h && $target != "$frame_header" ]]; then
        fail "$where: a part's header includes $target; it builds on $frame_header alone"
    elif [[ $target_part != "$part" && $target != "$frame_header" && " ${calls[$part]} " != *" $target_part "* ]]; then
        fail "$where: $part/ includes $target_part/, which it does not call"
    fi
done < <(includes "${saver_folders[@]}")

exit $status
