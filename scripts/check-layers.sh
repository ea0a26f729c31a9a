#!/usr/bin/env bash
# Checks that the platform reads bottom-up: a file in one of platform/'s
# folders includes only from its own folder and the folders below it.
# Usage: check-layers.sh [SOURCE_ROOT]; exits 1 and names each offending
# include, or a platform folder missing from the order below.
set -euo pipefail
root=${1:-"$(dirname "$0")/.."}
platform="$root/platform"

# The layers, bottom first.
layers=(include core kernel gdi user winhelp backend startup)

declare -A rank
for i in "${!layers[@]}"; do rank[${layers[$i]}]=$i; done

status=0
for folder in "$platform"/*/; do
    folder=$(basename "$folder")
    if [[ -z ${rank[$folder]:-} ]]; then
        echo "platform/$folder: not in the layer order of ${0##*/}" >&2
        status=1
    fi
done

# Every include of the platform's sources, as FILE:LINE:INCLUDED.
while IFS=: read -r file line included; do
    relative=${file#"$platform"/}
    layer=${relative%%/*}
    [[ -n ${rank[$layer]:-} ]] || continue
    own=${rank[$layer]}
    directory=${relative%/*}
    # An include names a file beside the includer or under platform/
    # (angle brackets too, since platform/ is on the include path).
    if [[ -e "$platform/$directory/$included" ]]; then
        target=$directory/$included
        [[ $target == *..* ]] && target=$(realpath -m --relative-to="$platform" "$platform/$target")
    else
        target=$included
    fi
    [[ $target == */* ]] || continue
    target_layer=${target%%/*}
    if [[ ${rank[$target_layer]:--1} -gt $own ]]; then
        echo "platform/$relative:$line: $layer/ includes $target_layer/, which is above it" >&2
        status=1
    fi
done < <(grep -rnE --include='*.h' --include='*.cpp' '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]' "$platform" |
         sed -E 's/^([^:]+):([0-9]+):[^"<]*["<]([^">]+)[">].*/\1:\2:\3/' | sort -t: -k1,1 -k2,2n || true)

exit $status
