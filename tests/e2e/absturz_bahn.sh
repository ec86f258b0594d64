#!/usr/bin/env bash
# One lane of the kill test (absturz.sh): a complete reference run, then runs of the same
# settings and the same scripted keys, each killed with SIGKILL at its own moment after ENTER.
# Each next start of the program must turn the journal left behind into
# Auswertungen/Unterbrochen/<Name>.csv and Tastenzeiten/<Name>.csv holding every trial that
# had ended, byte for byte as the reference run's files hold those trials.
# Usage (on its own Xvfb, PulseAudio shared): absturz_bahn.sh KORVELIN XGRIFF SCHLIESSEN ORDNER
#   BAHN MOMENT... (the moments in ms after ENTER; one run each)
set -u
programm=$1 xgriff=$2 schliessen=$3 ordner=$4 bahn=$5
shift 5
pid=""
trap '[ -n "$pid" ] && kill -9 "$pid" 2>/dev/null' EXIT
. "$(dirname "$0")/../support/x_hilfen.sh"
fehler() {
    echo "FEHLER (Bahn $bahn): $*" >&2
    exit 1
}

mkdir -p "$ordner"
cp "$programm" "$ordner/korvelin"
aus="$ordner/Auswertungen"
journale="$aus/.Laufjournal"
protokoll="$ordner/momente.txt"
# Two trials of 2 s with a pause of 1 s: the keys of trial d, each a press of xdotool.
tasten1=(4 1 3 2 4 9)
tasten2=(4 1 3 2 4 4 1 3 2 4 7 7)

jetzt_ms() { echo $(($(date +%s%N) / 1000000)); }
lebt() { kill -0 "$pid" 2>/dev/null; }
# Waits while the program lives until the command succeeds; false when it died or timed out.
solange() {
    local grenze=$1
    shift
    local ende=$((SECONDS + grenze))
    until "$@" >/dev/null 2>&1; do
        lebt || return 1
        [ $SECONDS -lt $ende ] || return 1
        sleep 0.01
    done
}

# Starts the program; with a journal left behind, the message of its recovery comes first.
starten() {
    local erwartet_meldung=$1
    "$ordner/korvelin" >"$ordner/ausgabe.log" 2>&1 &
    pid=$!
    warten 20 sichtbar Korvelin || fehler "kein Fenster nach dem Start"
    if [ "$erwartet_meldung" = ja ]; then
        local box
        box=$(sichtbar Korvelin | head -n1)
        # The files are in place and the journal is gone before the message shows.
        [ -z "$(ls -A "$journale" 2>/dev/null)" ] || fehler "Journal nach der Wiederherstellung: $(ls -A "$journale")"
        grep -q "Gesichert\|keinen abgeschlossenen" "$ordner/ausgabe.log" ||
            fehler "keine Meldung der Wiederherstellung: $(cat "$ordner/ausgabe.log")"
        sleep 0.2
        xdotool windowfocus "$box" 2>/dev/null
        tippen Return
        warten 10 bash -c "! xdotool search --onlyvisible --name '^Korvelin\$' | grep -qx '$box'" ||
            fehler "Meldung bleibt offen"
        warten 20 sichtbar Korvelin || fehler "kein Setup-Fenster nach der Meldung"
    fi
    sleep 0.3
}

# Types the settings and opens the trial window.
einrichten() {
    local name=$1 fenster
    fenster=$(sichtbar Korvelin | head -n1)
    tippen ctrl+a
    xdotool type --delay 15 "$name"
    xdotool key --delay 15 Tab ctrl+a 4 1 3 2 4 Tab ctrl+a 2 Tab ctrl+a 1 Tab ctrl+a 2
    xdotool mousemove --window "$fenster" 216 192 click 1
    warten 10 sichtbar "Korvelin - Versuch" || fehler "$name: Versuchsfenster erscheint nicht"
    sleep 0.3
}

# ENTER and the keys of both trials, as long as the program lives; notes when each trial's
# end was seen (ms after ENTER) in ende1 and ende2.
lauf() {
    local beginn=$1
    ende1="" ende2=""
    solange 5 frei || return
    xdotool key --delay 15 "${tasten1[@]}"
    solange 5 gesperrt || return
    ende1=$(($(jetzt_ms) - beginn))
    solange 5 frei || return
    xdotool key --delay 15 "${tasten2[@]}"
    solange 10 test -f "$aus/$name.csv" || return
    ende2=$(($(jetzt_ms) - beginn))
}

# The reference: one complete run.
starten nein
name="Referenz $bahn"
einrichten "$name"
tippen Return
lauf "$(jetzt_ms)"
[ -n "$ende2" ] || fehler "Referenzlauf endet nicht"
warten 5 test -f "$aus/Tastenzeiten/$name.csv" || fehler "Referenz: keine Tastenzeiten"
warten 5 frei || fehler "Referenz: Sperre nach dem Ende"
warten 5 bash -c "[ -z \"\$(ls -A \"$journale\" 2>/dev/null)\" ]" || fehler "Journal nach einem vollständigen Lauf"
referenz="$aus/$name.csv"
referenz_tasten="$aus/Tastenzeiten/$name.csv"
tippen KP_Add
programmSchliessen
wait "$pid"
pid=""

# The key columns of a keystroke-times file (trial, key, code, repeat, attempt, place, correct)
# for the trials up to $2.
tastenspalten() { awk -F';' -v n="$2" 'NR > 1 && $4 <= n { print $4 ";" $5 ";" $6 ";" $9 ";" $10 ";" $11 ";" $12 }' "$1"; }

# What the next start made of run $1, killed $2 ms after ENTER with trial ends seen at $3, $4.
pruefen() {
    local name=$1 moment=$2 e1=$3 e2=$4
    local datei="$aus/Unterbrochen/$name.csv" tasten="$aus/Unterbrochen/Tastenzeiten/$name.csv"
    local n=0
    if [ -f "$datei" ]; then
        n=$(($(wc -l <"$datei") - 9))
        [ "$n" -ge 1 ] && [ "$n" -le 2 ] || fehler "$name: $n Durchgangszeilen"
        # The five settings lines as set, the header and the completed rows of the complete run,
        # then the sums over those rows.
        {
            printf 'Proband:;%s\r\n' "$name"
            sed -n "2,$((7 + n))p" "$referenz"
            printf '\r\n'
            printf 'Summen:;=Summe(B8:B%d);=Summe(C8:C%d);=Summe(D8:D%d)\r\n' $((7 + n)) $((7 + n)) $((7 + n))
        } >"$ordner/erwartet.csv"
        cmp -s "$ordner/erwartet.csv" "$datei" || {
            diff "$ordner/erwartet.csv" "$datei" >&2
            fehler "$name: Ergebnisdatei weicht ab"
        }
        [ -f "$tasten" ] || fehler "$name: keine Tastenzeiten"
        [ "$(tastenspalten "$tasten" 9)" = "$(tastenspalten "$referenz_tasten" "$n")" ] || {
            diff <(tastenspalten "$referenz_tasten" "$n") <(tastenspalten "$tasten" 9) >&2
            fehler "$name: Tasten weichen ab"
        }
        awk -F';' -v n="$name" 'NR > 1 && $1 != n { exit 1 }' "$tasten" || fehler "$name: fremde Zeilen"
    fi
    # Every trial seen ended half a second before the kill is saved; none that had not ended.
    local sicher=0
    [ -n "$e1" ] && [ $((moment - e1)) -ge 500 ] && sicher=1
    [ -n "$e2" ] && [ $((moment - e2)) -ge 500 ] && sicher=2
    # A run whose files were written before the kill needs no recovery.
    if [ -f "$aus/$name.csv" ]; then
        [ "$n" -eq 0 ] || [ "$n" -eq 2 ] || fehler "$name: vollständig und $n unterbrochen"
        sicher=0
    fi
    [ "$n" -ge "$sicher" ] || fehler "$name: $n gesichert, $sicher waren beendet (Ende gesehen bei $e1/$e2 ms, Abbruch bei $moment ms)"
    # The first test interval lasts 2 s from ENTER: nothing can have ended before.
    [ "$moment" -lt 2000 ] && [ "$n" -gt 0 ] && fehler "$name: vor dem ersten Ende $n gesichert"
    echo "$bahn $moment ${e1:--} ${e2:--} $n $([ -f "$aus/$name.csv" ] && echo vollständig || echo -)" >>"$protokoll"
}

meldung=nein
vorher=()
nummer=0
for moment in "$@"; do
    starten "$meldung"
    [ ${#vorher[@]} -gt 0 ] && pruefen "${vorher[@]}"
    nummer=$((nummer + 1))
    name="Abbruch $bahn-$nummer"
    einrichten "$name"
    tippen Return
    beginn=$(jetzt_ms)
    (
        sleep "$(printf '%d.%03d' $((moment / 1000)) $((moment % 1000)))"
        kill -KILL "$pid" 2>/dev/null
    ) &
    toeter=$!
    lauf "$beginn"
    # A run that ended before its moment is killed showing its end message.
    wait "$toeter"
    wait "$pid" 2>/dev/null
    pid=""
    ls "$journale"/*.journal.* >/dev/null 2>&1 && meldung=ja || meldung=nein
    vorher=("$name" "$moment" "$ende1" "$ende2")
done
starten "$meldung"
[ ${#vorher[@]} -gt 0 ] && pruefen "${vorher[@]}"
programmSchliessen
wait "$pid"
pid=""
