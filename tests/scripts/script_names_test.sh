#!/usr/bin/env bash
# The scripts' naming rule on the source tree: every shell script's name ends
# in .sh (but .ci/run, the name CI calls), and every script under scripts/
# that a file of the tree names (README commands, usage lines, CMake, other
# scripts) is there.
set -euo pipefail
root=${1:?usage: script_names_test.sh SOURCE_ROOT}
cd "$root"
failures=0
prune=(-name .git -o -name 'build*' -o -name 'obj-*' -o -name node_modules)

while IFS= read -r -d '' file; do
    [[ $file == *.sh || $file == ./.ci/run ]] && continue
    if head -n 1 "$file" | grep -qE '^#!.*[/ ](ba|da)?sh( |$)'; then
        echo "FAIL ${file#./}: a shell script whose name does not end in .sh"
        failures=$((failures + 1))
    fi
done < <(find . \( "${prune[@]}" \) -prune -o -type f -print0)

# A mention: scripts/ at the start of a word or after a CMake variable.
while IFS=: read -r file line mention; do
    mention=${mention#*scripts/}
    mention=scripts/$mention
    while [[ $mention == *. ]]; do mention=${mention%.}; done # the end of a sentence
    if [[ ! -f $mention ]]; then
        echo "FAIL ${file#./}:$line: names $mention, which is not there"
        failures=$((failures + 1))
    fi
done < <(grep -rnIoE --exclude-dir=.git --exclude-dir='build*' --exclude-dir='obj-*' --exclude-dir=node_modules \
                  '(^|[^A-Za-z0-9_./-]|\}/)scripts/[A-Za-z0-9_.-]+(/[A-Za-z0-9_.-]+)*' . || true)

if ((failures)); then
    echo "$failures fault(s) in the scripts' names"
    exit 1
fi
echo "every shell script ends in .sh and every script named is there"
