#!/usr/bin/env bash
# A second start of the program on the same folder while a run goes: it must leave the run's
# journal alone and say that another run writes there; the run goes on, is killed with SIGKILL
# in trial 3, and the next start recovers trials 1 and 2 whole.
# Usage (on Xvfb and PulseAudio): zweiter_start.sh KORVELIN XGRIFF
set -u
programm=$1 xgriff=$2
wurzel=$(mktemp -d)
pid="" zweiter=""
trap 'for p in $pid $zweiter; do kill -9 "$p" 2>/dev/null; done; rm -rf "$wurzel"' EXIT
. "$(dirname "$0")/../support/x_hilfen.sh"
fehler() {
    echo "FEHLER: $*" >&2
    for log in "$wurzel"/*.log; do
        echo "--- $log" >&2
        cat "$log" >&2
    done
    exit 1
}

ordner="$wurzel/ordner"
mkdir -p "$ordner"
cp "$programm" "$ordner/korvelin"
aus="$ordner/Auswertungen"
journale="$aus/.Laufjournal"
name="Doppelstart"
lebt() { kill -0 "$1" 2>/dev/null; }
groesse() { stat -c %s "$1" 2>/dev/null || echo 0; }

# The first program: four trials of 3 s with pauses of 3 s.
"$ordner/korvelin" >"$wurzel/erster.log" 2>&1 &
pid=$!
warten 20 sichtbar Korvelin || fehler "kein Setup-Fenster"
setup=$(sichtbar Korvelin | head -n1)
sleep 0.3
tippen ctrl+a
xdotool type --delay 15 "$name"
xdotool key --delay 15 Tab ctrl+a 4 1 3 2 4 Tab ctrl+a 3 Tab ctrl+a 3 Tab ctrl+a 4
xdotool mousemove --window "$setup" 216 192 click 1
warten 10 sichtbar "Korvelin - Versuch" || fehler "kein Versuchsfenster"
versuch=$(sichtbar "Korvelin - Versuch" | head -n1)
sleep 0.4
tippen Return
warten 5 bash -c "ls '$journale'/*.journal.* >/dev/null 2>&1" || fehler "kein Laufjournal"
journal=$(ls "$journale"/*.journal.*)
kopf=$(groesse "$journal")
sleep 1.1
xdotool key --delay 15 4 1 3 2 4
warten 5 gesperrt || fehler "keine Pause nach Durchgang 1"
# Trial 1 is on disk early in the pause.
warten 3 bash -c "[ \$(stat -c %s '$journal') -gt $kopf ]" || fehler "Durchgang 1 nicht im Journal"
cp "$journal" "$wurzel/nach1.journal"

# The second start, in the pause after trial 1.
"$ordner/korvelin" >"$wurzel/zweiter.log" 2>&1 &
zweiter=$!
warten 20 grep -q "schreibt gerade ein anderer Lauf" "$wurzel/zweiter.log" ||
    fehler "der zweite Start sagt nicht, dass ein anderer Lauf schreibt"
grep -qF "$journal" "$wurzel/zweiter.log" || fehler "die Meldung nennt das Journal nicht"
warten 10 bash -c "xdotool search --pid $zweiter --onlyvisible --name '^Korvelin\$' | grep -q ." ||
    fehler "der zweite Start zeigt keine Meldung"
grep -q "Gesichert\|keinen abgeschlossenen" "$wurzel/zweiter.log" &&
    fehler "der zweite Start hat den laufenden Lauf wiederhergestellt"
[ -e "$aus/Unterbrochen" ] && fehler "der zweite Start hat Unterbrochen angelegt"
cmp -s "$journal" "$wurzel/nach1.journal" || fehler "das Journal des Laufs wurde verändert oder entfernt"
# The second program is killed at its message (the pause's grab keeps its button from a
# click); what it leaves is the first run's.
kill -KILL "$zweiter"
wait "$zweiter" 2>/dev/null
zweiter=""
cmp -s "$journal" "$wurzel/nach1.journal" || fehler "das Journal nach dem Ende des zweiten Starts verändert"
lebt "$pid" || fehler "der erste Lauf ist beendet"

# Trial 2 in the first program, then a kill in trial 3.
warten 10 frei || fehler "Pause nach Durchgang 1 endet nicht"
xdotool windowfocus "$versuch" 2>/dev/null
sleep 1.1
xdotool key --delay 15 4 1 3 2 4 4 1 3 2 4 9
groesse2=$(groesse "$journal")
warten 5 gesperrt || fehler "keine Pause nach Durchgang 2"
warten 3 bash -c "[ \$(stat -c %s '$journal') -gt $groesse2 ]" || fehler "Durchgang 2 nicht im Journal"
warten 10 frei || fehler "Pause nach Durchgang 2 endet nicht"
sleep 1.1
xdotool key --delay 15 4 1
kill -KILL "$pid"
wait "$pid" 2>/dev/null
pid=""

# The next start recovers both completed trials.
"$ordner/korvelin" >"$wurzel/dritter.log" 2>&1 &
pid=$!
warten 20 grep -q "Gesichert: 2 abgeschlossene Durchgänge von 4" "$wurzel/dritter.log" ||
    fehler "der nächste Start sichert nicht beide Durchgänge"
datei="$aus/Unterbrochen/$name.csv"
[ -f "$datei" ] || fehler "keine Ergebnisdatei in Unterbrochen"
[ "$(sed -n '8p;9p' "$datei")" = $' 1; 1; 1; 0\r\n 2; 2; 2; 1\r' ] ||
    { cat -A "$datei" >&2; fehler "Durchgänge 1 und 2 weichen ab"; }
[ "$(wc -l <"$datei")" -eq 11 ] || fehler "Ergebnisdatei hat $(wc -l <"$datei") Zeilen statt 11"
[ "$(wc -l <"$aus/Unterbrochen/Tastenzeiten/$name.csv")" -eq 17 ] ||
    fehler "Tastenzeiten ohne die 16 Tasten der Durchgänge 1 und 2"
[ -z "$(ls -A "$journale" 2>/dev/null)" ] || fehler "Journal nach der Wiederherstellung: $(ls -A "$journale")"
# Ended at its message, as the second start above.
kill -KILL "$pid"
wait "$pid" 2>/dev/null
pid=""
echo "Zweiter Start bestanden"
