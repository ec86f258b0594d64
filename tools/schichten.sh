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
# The tone's files that still sit in platform/ until the tone has its folder: they are on the
# tone's layer, the rest of platform/ is core.
ton_in_platform=(
    platform/AudioRuhe.h
    platform/Geraetewahl.h
    platform/PortAudioTon.cpp
    platform/PortAudioTon.h
    platform/Rueckfuehrung.cpp
    platform/Rueckfuehrung.h
    platform/Serverstrom.h
    platform/SpscRing.h
    platform/TonSynthese.cpp
    platform/TonSynthese.h
    platform/linux/AudioRuhe.cpp
    platform/linux/PipeWireStrom.cpp
    platform/standard/AudioRuhe.cpp
    platform/standard/Geraetewahl.cpp
    platform/standard/Serverstrom.cpp
    platform/windows/Geraetewahl.cpp
)
ausnahmen=()
for datei in "${ton_in_platform[@]}"; do
    ausnahmen+=(--exclude="${datei##*/}")
done
include='^[[:space:]]*#[[:space:]]*include[[:space:]]*'

# The files of a folder as its layer sees them: platform/ without the tone's, the tone's folder
# with them.
dateien() {
    local ordner=$1 muster=$2
    if [ "$ordner" = platform ]; then
        grep -rnE --include='*.h' --include='*.cpp' "${ausnahmen[@]}" "$muster" platform || true
        return
    fi
    [ -d "$ordner" ] && { grep -rnE --include='*.h' --include='*.cpp' "$muster" "$ordner" || true; }
    if [ "$ordner" = ton ]; then
        for datei in "${ton_in_platform[@]}"; do
            [ -f "$datei" ] && { grep -nHE "$muster" "$datei" || true; }
        done
    fi
    return 0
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

# The core does not include the tone's headers that still sit in platform/.
ton_koepfe=""
for datei in "${ton_in_platform[@]}"; do
    [[ "$datei" == *.h ]] && ton_koepfe="$ton_koepfe${ton_koepfe:+|}${datei//./\\.}"
done
for ordner in platform dateien settings results run; do
    treffer=$(dateien "$ordner" "$include\"($ton_koepfe)\"")
    if [ -n "$treffer" ]; then
        echo "$ordner/ is core and includes the tone:" >&2
        echo "$treffer" >&2
        verstoesse=1
    fi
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
