#!/usr/bin/env bash
# On PipeWire the tone and the loopback go through the server's own streams: the warning tones
# heard at the default input (the null sink's monitor) must lie where the output stream placed
# them. A wrong dating of the captured buffers moves every tone by the same amount, which no
# load changes, so the mean is held to the line's own goal.
# Usage: rueckfuehrung_pipewire.sh PROGRAMM
set -u
programm=$1
ordner=$(mktemp -d)
trap 'rm -rf "$ordner"' EXIT
fehler() { echo "FEHLER: $*"; echo "$ausgabe"; exit 1; }
ausgabe=$("$programm" --dauer 0.2 --ordner "$ordner" 2>&1) || fehler "Rückgabewert $?"
grep -Eq '^Audiogerät +\| Nullsenke \(PipeWire\)' <<<"$ausgabe" || fehler "der Ton lief nicht über PipeWires eigenen Strom"
# A wrapped line: its first row holds the mean.
mittel() {
    grep -E "^Ton: Einsatz am $1 +\| mittel -?[0-9]+,[0-9]+ ms" <<<"$ausgabe" |
        sed -E 's/.*\| mittel (-?[0-9]+),([0-9]+) ms.*/\1.\2/'
}
strom=$(mittel Wandler)
eingang=$(mittel Eingang)
[ -n "$strom" ] || fehler "keine Zeile des Stroms"
[ -n "$eingang" ] || fehler "keine Zeile der Rückführung"
awk -v m="$eingang" 'BEGIN { exit !(m >= -0.5 && m <= 0.5) }' ||
    fehler "am Eingang im Mittel $eingang ms von der Fälligkeit (Strom: $strom ms)"
echo "Rückführung auf PipeWire: mittel $eingang ms am Eingang, $strom ms am Wandler"
