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

rank() {
    local i
    for i in "${!layers[@]}"; do
        [[ ${layers[$i]} == "$1" ]] && { echo "$i"; return; }
    done
    echo -1
}

status=0
for folder in "$platform"/*/; do
    folder=$(basename "$folder")
    if [[ $(rank "$folder") -lt 0 ]]; then
        echo "platform/$folder: not in the layer order of ${0##*/}" >&2
        status=1
    fi
done

while IFS= read -r file; do
    relative=${file#"$platform"/}
    layer=${relative%%/*}
    own=$(rank "$layer")
    [[ $own -lt 0 ]] && continue
    directory=$(dirname "$file")
    while IFS=: read -r line included; do
        # An include names a file beside the includer or under platform/
        # (angle brackets too, since platform/ is on the include path).
        if [[ -e "$directory/$included" ]]; then
            target=$(realpath -m --relative-to="$platform" "$directory/$included")
        else
            target=$included
        fi
        [[ $target == */* ]] || continue
        target_layer=${target%%/*}
        if [[ $(rank "$target_layer") -gt $own ]]; then
            echo "platform/$relative:$line: $layer/ includes $target_layer/, which is above it" >&2
            status=1
        fi
    done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<]' "$file" |
             sed -E 's/^([0-9]+):[^"<]*["<]([^">]+)[">].*/\1:\2/' || true)
done < <(find "$platform" -type f \( -name '*.h' -o -name '*.cpp' \) | sort)

exit $status
