#!/usr/bin/env bash
# One run as the experimenter and the participant make it, by real X events only:
# type the settings, click "Versuch starten", ENTER, keys in each test interval, keypad plus,
# close. Checks the results file byte for byte, the input lock during the pause, and that the
# program ends with no window and input free.
# Usage (on its own Xvfb and PulseAudio): ende_zu_ende.sh KORVELIN XGRIFF FENSTERSCHLIESSEN
set -u
programm=$1 xgriff=$2 schliessen=$3
ordner=$(mktemp -d)
trap 'kill "$pid" 2>/dev/null; rm -rf "$ordner"' EXIT
# Results go beside the program file.
cp "$programm" "$ordner/korvelin"

. "$(dirname "$0")/../support/x_hilfen.sh"

"$ordner/korvelin" >"$ordner/ausgabe.log" 2>&1 &
pid=$!
warten 20 sichtbar Korvelin || fehler "Setup-Fenster erscheint nicht"
fenster=$(sichtbar Korvelin | head -n1)
sleep 0.3

# The focus starts in NameText; each field is emptied and typed anew.
tippen ctrl+a
xdotool type --delay 40 "E2E Probe"
tippen Tab ctrl+a 4 1 3 2 4
tippen Tab ctrl+a 3
tippen Tab ctrl+a 5
tippen Tab ctrl+a 2
# ENTER in a field starts nothing.
tippen Return
sleep 0.5
sichtbar "Korvelin - Versuch" && fehler "ENTER im Feld hat einen Lauf gestartet"
# "Komma" and "Versuch starten" by the mouse, at their places in the client area.
xdotool mousemove --window "$fenster" 254 142 click 1
sleep 0.2
xdotool mousemove --window "$fenster" 216 192 click 1
warten 10 sichtbar "Korvelin - Versuch" || fehler "Versuchsfenster erscheint nicht"
sleep 0.5
frei || fehler "Eingabe vor dem Start gesperrt"

# Trial 1: two correct sequences and one wrong key (3 s test interval after the start tone).
tippen Return
sleep 1.2
tippen 4 1 3 2 4 4 1 3 2 4 9
# The pause: keyboard and mouse of the whole system are blocked.
warten 5 gesperrt || fehler "Eingabe in der Pause nicht gesperrt"
# Trial 2 begins when the pause's lock is released.
warten 15 frei || fehler "Sperre nach der Pause nicht aufgehoben"
sleep 0.2
tippen 4 1 3 2 4 1
datei="$ordner/Auswertungen/E2E Probe.csv"
warten 15 test -f "$datei" || fehler "Ergebnisdatei fehlt"
warten 5 frei || fehler "Eingabe nach dem Ende gesperrt"
sleep 0.3

kurzlaufPruefen "E2E Probe" 1 "$datei" "Ergebnisdatei weicht ab"

# Keypad plus leaves the trial window; the setup window takes input again.
tippen KP_Add
warten 5 bash -c "! xdotool search --onlyvisible --name '^Korvelin - Versuch\$'" ||
    fehler "Versuchsfenster bleibt sichtbar"
programmSchliessen
wait "$pid"
rc=$?
[ $rc -eq 0 ] || { cat "$ordner/ausgabe.log" >&2; fehler "Programm endet mit $rc"; }
xdotool search --name "Korvelin" >/dev/null && fehler "ein Fenster ist geblieben"
frei || fehler "Eingabe nach dem Ende gesperrt"
echo "Ende-zu-Ende-Lauf bestanden"
