#!/usr/bin/env bash
# Where the real program puts its results, one short run each: a portable folder keeps them
# beside the program; a program in a folder it cannot write (as an installed one in /usr/bin)
# and a program in its build folder put them in the user's documents, found through the XDG
# user directories.
# Usage (on its own Xvfb and PulseAudio): ablageort.sh KORVELIN XGRIFF FENSTERSCHLIESSEN
set -u
programm=$1 xgriff=$2 schliessen=$3 # x_hilfen.sh uses both
wurzel=$(mktemp -d)
pid="" geschuetzt=""
trap '[ -n "$pid" ] && kill -9 "$pid" 2>/dev/null; [ -n "$geschuetzt" ] && chattr -i "$geschuetzt"; rm -rf "$wurzel"' EXIT

. "$(dirname "$0")/../support/x_hilfen.sh"

# A user with a German desktop's documents folder, not yet made.
export HOME="$wurzel/home" XDG_CONFIG_HOME="$wurzel/home/.config"
mkdir -p "$XDG_CONFIG_HOME"
printf 'XDG_DOCUMENTS_DIR="$HOME/Dokumente"\n' >"$XDG_CONFIG_HOME/user-dirs.dirs"
dokumente="$HOME/Dokumente/Korvelin/Auswertungen"

# One run of the program at $1 for participant $2 (1 trial of 3 s); waits for the file $3.
lauf() {
    local start=$1 name=$2 datei=$3
    "$start" >"$wurzel/ausgabe.log" 2>&1 &
    pid=$!
    warten 20 sichtbar Korvelin || fehler "Setup-Fenster erscheint nicht"
    local fenster
    fenster=$(sichtbar Korvelin | head -n1)
    sleep 0.3
    tippen ctrl+a
    xdotool type --delay 30 "$name"
    tippen Tab Tab ctrl+a 3 Tab ctrl+a 5 Tab ctrl+a 1
    xdotool mousemove --window "$fenster" 216 192 click 1
    warten 10 sichtbar "Korvelin - Versuch" || fehler "Versuchsfenster erscheint nicht"
    sleep 0.4
    tippen Return
    sleep 1.2
    tippen 4 1 3 2 4
    warten 15 test -f "$datei" || { cat "$wurzel/ausgabe.log" >&2; find "$wurzel" >&2; fehler "$name: keine Datei $datei"; }
    warten 5 test -f "$(dirname "$datei")/Tastenzeiten/$name.csv" || fehler "$name: keine Tastenzeiten"
    grep -q $'^ 1, 1, 1, 0\r$\|^ 1; 1; 1; 0\r$' "$datei" || fehler "$name: Ergebnis falsch"
    warten 5 frei || fehler "$name: Sperre nach dem Ende"
    tippen KP_Add
    warten 5 unsichtbar "Korvelin - Versuch" || fehler "$name: Versuchsfenster bleibt"
    programmSchliessen
    wait "$pid"
    pid=""
}

# A portable folder: beside the program.
mkdir -p "$wurzel/portabel"
cp "$programm" "$wurzel/portabel/korvelin"
lauf "$wurzel/portabel/korvelin" Portabel "$wurzel/portabel/Auswertungen/Portabel.csv"
[ ! -e "$HOME/Dokumente" ] || fehler "portabler Lauf schreibt in die Dokumente"
echo "portabel: bestanden"

# A folder the program cannot write, as /usr/bin is for an installed program.
mkdir -p "$wurzel/usr/bin"
cp "$programm" "$wurzel/usr/bin/korvelin"
if chattr +i "$wurzel/usr/bin" 2>/dev/null; then
    geschuetzt="$wurzel/usr/bin"
    lauf "$wurzel/usr/bin/korvelin" Installiert "$dokumente/Installiert.csv"
    [ "$(ls "$wurzel/usr/bin")" = korvelin ] || fehler "installierter Lauf schreibt neben das Programm"
    echo "installiert: bestanden"
else
    echo "installiert: übersprungen (chattr +i geht hier nicht)"
fi

# The build folder the test runs from: never the results' place.
bau=$(dirname "$programm")
lauf "$programm" "Aus dem Bau" "$dokumente/Aus dem Bau.csv"
[ ! -e "$bau/Auswertungen/Aus dem Bau.csv" ] || fehler "Ergebnis im Bauordner"
echo "bauordner: bestanden"
