#!/usr/bin/env bash
# korvelin-pruefung started without a display, as over SSH: it measures what needs none, says in
# German what it skipped and why, and ends with 0, 1 or 2 as the guide says, never with Qt's
# abort. Usage: pruefung_ohne_anzeige.sh PROGRAMM
set -u
programm=$1
ordner=$(mktemp -d)
trap 'rm -rf "$ordner"' EXIT
fehler() { echo "FEHLER: $*"; echo "$ausgabe"; exit 1; }
ausgabe=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 120 "$programm" --dauer 1 \
    --ordner "$ordner/Auswertungen" 2>&1)
rc=$?
case $rc in 0 | 1 | 2) ;; *) fehler "Rückgabewert $rc, erwartet 0, 1 oder 2" ;; esac
grep -q '^Bildschirm und Eingabesperre nicht prüfbar: keine Anzeige' <<<"$ausgabe" ||
    fehler "kein Grund, warum Bildschirm und Sperre fehlen"
datei=$(ls "$ordner"/Auswertungen/Systempruefung\ *.txt 2>/dev/null | head -n1)
[ $rc -eq 0 ] && [ -n "$datei" ] || fehler "Rückgabewert $rc, Tabelle: ${datei:-keine}"
# The rows that need a display say why they were skipped; what needs none is measured.
for zeile in 'Bildschirm +\| nicht prüfbar: keine +\| .*\| nicht prüfbar$' \
    'Systemweite +\| nicht prüfbar: keine +\| .*\| nicht prüfbar$' \
    'Verspätung über 1 Takt +\|' 'Zeitgeber 100 ms: +\| mittel' 'Priorität während eines +\|' \
    'Ergebnisordner: 16 MB +\|' '[0-9]+ erfüllt, [0-9]+ nicht erfüllt, [0-9]+ nicht prüfbar\.$'; do
    grep -Eq "^$zeile" "$datei" || fehler "Zeile fehlt: $zeile"
done
# Without an audio device no tone row is met.
if grep -q '^Audiogerät .*NICHT erfüllt$' "$datei"; then
    grep -Eq '^beep\(\): Haltedauer .*\| nicht prüfbar$' "$datei" || fehler "beep() ohne Audiogerät geprüft"
fi
echo "korvelin-pruefung ohne Anzeige: Rückgabewert $rc, $(tail -n1 "$datei")"
