#!/usr/bin/env bash
# Fails when a source folder includes a header of a folder above it. The layers, lowest first:
# each folder may include its own headers and those of the layers below, never one above and
# never a neighbour on its own layer; no product folder includes the tests, and no include
# climbs with "../", which would hide the folder it reaches.
# Usage: tools/schichten.sh [SOURCE_ROOT]
set -eu
cd "${1:-$(dirname "$0")/..}"
# The core (Qt Core only), then the services, the two windows, the programs. The tone waits with
# the services' fine wait and raises its thread by their thread identity, so it lies above them.
schichten=(
    "platform"
    "dateien"
    "settings"
    "results"
    "run"
    "dienste"
    "ton"
    "trial_window"
    "setup"
    "auswertung pruefung"
)
# The windows take every service from main.cpp and include the core only.
declare -A auch_verboten=(
    [trial_window]="dienste ton"
    [setup]="dienste ton"
)
include='^[[:space:]]*#[[:space:]]*include[[:space:]]*'

# The lines of a folder's sources that match the pattern $2.
dateien() {
    local ordner=$1 muster=$2
    [ -d "$ordner" ] || return 0
    grep -rnE --include='*.h' --include='*.cpp' "$muster" "$ordner" || true
}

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
        muster=""
        for v in "${verboten[@]}" ${auch_verboten[$ordner]:-}; do
            [ "$v" = "$ordner" ] && continue
            muster="$muster${muster:+|}$v"
        done
        treffer=$(dateien "$ordner" "$include\"($muster)/")
        if [ -n "$treffer" ]; then
            echo "$ordner/ includes a folder above it or beside it:" >&2
            echo "$treffer" >&2
            verstoesse=1
        fi
    done
done

# A path that climbs out of its folder, anywhere in the sources (build folders hold moc's).
treffer=$(grep -rnE --include='*.h' --include='*.cpp' --exclude-dir='build*' \
    "$include[\"<][^\">]*\.\./" . || true)
if [ -n "$treffer" ]; then
    echo "includes that climb with ../:" >&2
    echo "$treffer" >&2
    verstoesse=1
fi
exit $verstoesse
