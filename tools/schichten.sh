#!/usr/bin/env bash
# Fails when a source folder includes a header of a folder above it. The layers, lowest first:
# each folder may include its own headers and those of the layers below, never one above and
# never a neighbour on its own layer; no product folder includes the tests.
# Usage: tools/schichten.sh [SOURCE_ROOT]
set -eu
cd "${1:-$(dirname "$0")/..}"
schichten=(
    "platform"
    "dateien"
    "settings"
    "results"
    "run"
    "ton"
    "trial_window"
    "setup"
    "auswertung pruefung"
)
verstoesse=0
for ((stufe = 0; stufe < ${#schichten[@]}; stufe++)); do
    # Everything on this layer's neighbours and above, and the tests.
    verboten=(tests)
    for ((hoeher = stufe; hoeher < ${#schichten[@]}; hoeher++)); do
        for ordner in ${schichten[hoeher]}; do
            verboten+=("$ordner")
        done
    done
    for ordner in ${schichten[stufe]}; do
        [ -d "$ordner" ] || continue
        muster=""
        for v in "${verboten[@]}"; do
            [ "$v" = "$ordner" ] && continue
            muster="$muster${muster:+|}$v"
        done
        treffer=$(grep -rnE --include='*.h' --include='*.cpp' \
            "^[[:space:]]*#[[:space:]]*include[[:space:]]*\"($muster)/" "$ordner" || true)
        if [ -n "$treffer" ]; then
            echo "$ordner/ includes a folder above it or beside it:" >&2
            echo "$treffer" >&2
            verstoesse=1
        fi
    done
done
exit $verstoesse
