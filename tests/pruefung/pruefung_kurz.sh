#!/usr/bin/env bash
# A short real run of korvelin-pruefung: it completes, prints its progress and the table, and
# saves the same table in the results folder.
# Usage: pruefung_kurz.sh PROGRAMM [ZEILE...]   (ZEILE: further lines the table must hold, as
# extended regular expressions)
set -u
programm=$1
shift
ordner=$(mktemp -d)
trap 'rm -rf "$ordner"' EXIT
fehler() { echo "FEHLER: $*"; echo "$ausgabe"; exit 1; }
# The help and a wrong call need no display.
ausgabe=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$programm" --hilfe 2>&1)
rc=$?
[ $rc -eq 0 ] && grep -q '^Aufruf: .*\[Optionen\]' <<<"$ausgabe" || fehler "Hilfe ohne Anzeige: Rückgabewert $rc"
ausgabe=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$programm" --gibtsnicht 2>&1)
rc=$?
[ $rc -eq 2 ] && grep -q '^Unbekannte Option: gibtsnicht (Hilfe: --hilfe)' <<<"$ausgabe" || fehler "falscher Aufruf: Rückgabewert $rc"
# A duration no clock can measure is refused before anything is measured.
for dauer in nan NaN inf -inf 1e300 0 -1 0.01 3601 zwei ""; do
    ausgabe=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 20 "$programm" --dauer "$dauer" --ordner "$ordner/nie" 2>&1)
    rc=$?
    [ $rc -eq 2 ] && grep -q '^Die Messdauer muss eine Zahl von Sekunden zwischen 0,1 und 3600 sein' <<<"$ausgabe" ||
        fehler "--dauer '$dauer': Rückgabewert $rc"
    [ ! -e "$ordner/nie" ] || fehler "--dauer '$dauer' hat gemessen"
done
ausgabe=$("$programm" --dauer 1.5 --ordner "$ordner/Auswertungen" 2>&1)
rc=$?
[ $rc -eq 0 ] || fehler "Rückgabewert $rc"
datei=$(ls "$ordner"/Auswertungen/Systempruefung\ *.txt 2>/dev/null | head -n1)
[ -n "$datei" ] || fehler "keine Tabelle im Ergebnisordner"
# No test file left behind.
[ "$(ls -A "$ordner/Auswertungen" | wc -l)" -eq 1 ] || fehler "Reste im Ergebnisordner: $(ls -A "$ordner/Auswertungen")"
grep -q '^\[100 %\] fertig' <<<"$ausgabe" || fehler "keine Fortschrittsanzeige bis 100 %"
# Long texts wrap within their columns: each line is looked for by its beginning.
for zeile in 'Zeitgeber 100 ms: *\| mittel' 'Zeitgeber 700 ms: *\| mittel' \
    'Zeitgeber 1000 ms: *\| mittel' 'beep\(\): Haltedauer' 'Audiogerät' \
    'Startton \(Nullpunkt des *\| [0-9]+,[0-9]+ ms' 'Ton: Einsatz am Wandler *\| mittel' \
    'Ton: Einsatz am Eingang *\| mittel' 'Systemweite *\| gesetzt und gelöst' \
    'Priorität während eines *\|' 'Bildschirm *\| [0-9]+ × [0-9]+ Pixel' \
    'Ergebnisordner *\|' 'Ergebnisordner: [0-9]+ MB *\|' "$@"; do
    grep -Eq "^$zeile" "$datei" || fehler "Zeile fehlt in der Datei: $zeile"
done
# The kernel's preemption and the display server's scheduling are Linux's rows (the Windows
# program, run here under wine, has neither). The X server this test started runs at normal
# priority: the advice names what to do.
if [ -z "${KORVELIN_UNTER_WINE:-}" ]; then
    for zeile in 'Kernel: Vorrang *\|' 'Anzeigeserver: Planung *\| Xvfb \(PID [0-9]+\):'; do
        grep -Eq "^$zeile" "$datei" || fehler "Zeile fehlt in der Datei: $zeile"
    done
    grep -q '^- Anzeigeserver: Planung: Unter Last' "$datei" || fehler "kein Rat zum Anzeigeserver"
fi
# The saved table is the printed one, with what can be improved.
tabelle=$(sed -n '/^Korvelin-Systemprüfung vom/,/^Gespeichert: /p' <<<"$ausgabe" | sed '$d')
[ "$tabelle" = "$(cat "$datei")" ] || fehler "gespeicherte und ausgegebene Tabelle unterscheiden sich"
grep -Eq '^[0-9]+ erfüllt, [0-9]+ nicht erfüllt\.$' "$datei" || fehler "keine Zusammenfassung"
# It fits an 80-column terminal.
while IFS= read -r linie; do
    [ "$(LC_ALL=C.UTF-8 bash -c 'printf %s "${#1}"' _ "$linie")" -le 80 ] ||
        fehler "Zeile breiter als 80 Zeichen: $linie"
done <"$datei"
# The lock is free again: another client can grab the keyboard.
if [ -n "${KORVELIN_XGRIFF:-}" ]; then "$KORVELIN_XGRIFF" >/dev/null || fehler "Tastatur nach der Prüfung nicht frei"; fi
# Again into the folder that now exists, and once into one whose parent is missing too, as an
# installed program's ~/Dokumente/Korvelin/Auswertungen before the first run.
for wohin in "$ordner/Auswertungen" "$ordner/Korvelin/Auswertungen"; do
    vorher=$(ls "$wohin"/Systempruefung\ *.txt 2>/dev/null | wc -l)
    sleep 1
    ausgabe=$("$programm" --dauer 0.2 --ordner "$wohin" 2>&1) || fehler "Rückgabewert $? in $wohin"
    neu=$(ls -t "$wohin"/Systempruefung\ *.txt 2>/dev/null | head -n1)
    [ "$(ls "$wohin"/Systempruefung\ *.txt | wc -l)" -eq $((vorher + 1)) ] || fehler "keine neue Tabelle in $wohin"
    # The folder's name wraps over the lines below the verdict.
    grep -Eq '^Ergebnisordner +\| [0-9.]+ MB .*\| erfüllt$' "$neu" || fehler "Ergebnisordner $wohin nicht geprüft: $(grep '^Ergebnisordner' "$neu")"
done
echo "korvelin-pruefung: $(tail -n1 "$datei")"
