#!/usr/bin/env bash
# The example study's group statistics against scipy (statistik_pruefen.py); skipped (77)
# where no python3 with scipy is found.
# Usage: statistik_pruefen.sh KORVELIN_AUSWERTUNG AUSWERTUNG_BEISPIEL
set -u
programm=$1 beispiel=$2
pruefer=$(cd "$(dirname "$0")" && pwd)/statistik_pruefen.py
python=
for p in python3 /usr/bin/python3; do
    if "$p" -c 'import scipy' 2>/dev/null; then python=$p; break; fi
done
[ -n "$python" ] || { echo "kein python3 mit scipy (python3-scipy): übersprungen"; exit 77; }
ordner=$(mktemp -d)
trap 'rm -rf "$ordner"' EXIT
fehler() { echo "FEHLER: $*" >&2; exit 1; }
cd "$ordner" || exit 1
"$beispiel" studie >/dev/null || fehler "Beispielstudie nicht geschrieben"
"$programm" "studie/Rechner A/Auswertungen" "studie/Rechner B/Auswertungen" \
    --studie studie/Studie.csv --trennzeichen komma --ohne-bilder --ziel z >aus.txt 2>fehler.txt ||
    fehler "Rückgabe $?: $(cat fehler.txt)"
"$python" "$pruefer" z 3
