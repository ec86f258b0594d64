#!/usr/bin/env bash
# tools/schichten.sh passes on the source tree and fails on a tree with one include that
# climbs, for every kind of climb it is there to catch.
set -u
pruefer="$1"
quelle="$2"
fehler() {
    echo "FEHLER: $*" >&2
    exit 1
}
"$pruefer" "$quelle" || fehler "the source tree has an include that climbs"

baum=$(mktemp -d)
trap 'rm -rf "$baum"' EXIT
# Folder of the file, include line, whether it may stand there.
while IFS='|' read -r ordner zeile erlaubt; do
    rm -rf "${baum:?}"/*
    mkdir -p "$baum/$ordner"
    printf '%s\n' "$zeile" >"$baum/$ordner/Probe.cpp"
    if "$pruefer" "$baum" 2>/dev/null; then
        [ "$erlaubt" = ja ] || fehler "$ordner: '$zeile' was let through"
    else
        [ "$erlaubt" = nein ] || fehler "$ordner: '$zeile' was refused"
    fi
done <<'EOF'
platform|#include "run/VersuchsAnzeige.h"|nein
platform|#include "results/Laufdaten.h"|nein
platform|  #  include "dateien/Textdatei.h"|nein
platform|#include "settings/Schnittstelle.h"|nein
platform|#include "pruefung/Systempruefung.h"|nein
platform|#include "tests/support/FakeUhr.h"|nein
platform|#include "platform/Uhr.h"|ja
platform|#include <QString>|ja
results|#include "run/Laufzustand.h"|nein
results|#include "settings/Schnittstelle.h"|ja
auswertung|#include "pruefung/Systempruefung.h"|nein
auswertung|#include "results/Laufdaten.h"|ja
run|#include "trial_window/VersuchsForm.h"|nein
run|#include "../trial_window/VersuchsForm.h"|nein
run|#include "../results/Laufdaten.h"|nein
tests|#include "../platform/Uhr.h"|nein
platform|#include "dienste/QtZeitgeber.h"|nein
platform|#include "ton/PortAudioTon.h"|nein
platform/linux|#include "dienste/linux/XAnzeige.h"|nein
run|#include "ton/TonSynthese.h"|nein
platform|#include "platform/Tongeber.h"|ja
run|#include "dienste/SystemPrioritaet.h"|nein
dienste|#include "platform/Zeitgeber.h"|ja
dienste|#include "run/Konstanten.h"|ja
dienste|#include "ton/PortAudioTon.h"|nein
dienste|#include "trial_window/VersuchsForm.h"|nein
ton|#include "dienste/Feinwarten.h"|ja
ton|#include "setup/MainForm.h"|nein
trial_window|#include "dienste/QtZeitgeber.h"|nein
trial_window|#include "ton/PortAudioTon.h"|nein
trial_window|#include "run/VersuchsLogik.h"|ja
setup|#include "dienste/linux/Tastencodes.h"|nein
setup|#include "trial_window/VersuchsForm.h"|ja
pruefung|#include "dienste/SystemPrioritaet.h"|ja
EOF
exit 0
