#!/usr/bin/env bash
# Builds Release into build-bench and runs every benchmark on its own Xvfb and PulseAudio null
# sink: timing fidelity of real runs, key-to-dot latency (idle and with every core busy),
# start-up and memory, key bursts, scoring and writing, timer and tone.
# Usage: tools/bench.sh [--voll]   (--voll adds the default run of 30 s, 20 s, 12 trials)
set -u
wurzel=$(cd "$(dirname "$0")/.." && pwd)

if [ "${1:-}" != "--innen" ]; then
    "$wurzel/tools/pakete.sh" --tests || exit 1
    cmake -S "$wurzel" -B "$wurzel/build-bench" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DKORVELIN_TESTS=OFF -DKORVELIN_BENCH=ON >/dev/null || exit 1
    cmake --build "$wurzel/build-bench" || exit 1
    exec "$wurzel/tests/support/mit_pulse.sh" "$wurzel/tests/support/mit_xvfb.sh" \
        "$0" --innen "$@"
fi
shift
voll=""
[ "${1:-}" = "--voll" ] && voll=--voll
b="$wurzel/build-bench"
xmess="$b/bench/programm/xmess"
ordner=$(mktemp -d)
last=()
pid=""
aufraeumen() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null
    for p in "${last[@]}"; do kill "$p" 2>/dev/null; done
    rm -rf "$ordner"
}
trap aufraeumen EXIT
# Results go beside the program file.
cp "$b/korvelin" "$ordner/korvelin"
cp "$b/bench/programm/bench_punktzeit" "$ordner/bench_punktzeit"
fehler=0

titel() { printf '\n=== %s ===\n' "$*"; }
warten() {
    local ende=$((SECONDS + $1))
    shift
    until "$@" >/dev/null 2>&1; do
        [ $SECONDS -lt $ende ] || return 1
        sleep 0.05
    done
}
sichtbar() { xdotool search --onlyvisible --name "^$1\$"; }

# Starts the program (peak memory to $ordner/rss.txt), types the settings, clicks
# "Versuch starten" and waits for the trial window. Arguments: name test pause trials
# [program, default korvelin [its argument]].
programmStarten() {
    /usr/bin/time -f '%M' -o "$ordner/rss.txt" "$ordner/${5:-korvelin}" ${6:+"$6"} >"$ordner/ausgabe.log" 2>&1 &
    pid=$!
    warten 20 sichtbar Korvelin || { echo "Setup-Fenster erscheint nicht"; return 1; }
    local fenster
    fenster=$(sichtbar Korvelin | head -n1)
    sleep 0.3
    xdotool key --delay 20 ctrl+a
    xdotool type --delay 20 "$1"
    xdotool key --delay 20 Tab ctrl+a 4 1 3 2 4 Tab ctrl+a
    xdotool type --delay 20 "$2"
    xdotool key --delay 20 Tab ctrl+a
    xdotool type --delay 20 "$3"
    xdotool key --delay 20 Tab ctrl+a
    xdotool type --delay 20 "$4"
    xdotool mousemove --window "$fenster" 216 192 click 1
    warten 10 sichtbar "Korvelin - Versuch" || { echo "Versuchsfenster erscheint nicht"; return 1; }
    sleep 0.5
}
programmBeenden() {
    # The program runs as the child of /usr/bin/time, which reports only when it has ended.
    local kind
    kind=$(pgrep -P "$pid" | head -n1)
    [ -n "$kind" ] && kill -TERM "$kind" 2>/dev/null
    wait "$pid" 2>/dev/null
    kill -TERM "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    pid=""
}

echo "Korvelin-Benchmarks, $(date '+%Y-%m-%d %H:%M'), $(nproc) Kerne, $(uname -m)," \
    "Xvfb $DISPLAY, PulseAudio-Nullsenke"
echo "Last vorher: $(uptime | sed 's/.*load average/load average/')"

lastAn() {
    for _ in $(seq 1 "$(nproc)"); do
        yes >/dev/null &
        last+=($!)
    done
    sleep 0.5
}
lastAus() {
    for p in "${last[@]}"; do kill "$p" 2>/dev/null; done
    for p in "${last[@]}"; do wait "$p" 2>/dev/null; done
    last=()
}

# Each run also recorded at the null sink: every tone against the timeline from the start
# tone's onset ("Ton i.d. Aufnahme ab Startt.").
titel "1. Zeittreue realer Läufe"
echo "Leerlauf:"
"$b/bench/programm/bench_zeittreue" $voll || fehler=1
echo
echo "Alle $(nproc) Kerne belegt (die kurzen Läufe):"
lastAn
"$b/bench/programm/bench_zeittreue" || fehler=1
lastAus
for lastfall in leerlauf voll; do
    echo
    [ "$lastfall" = voll ] && lastAn
    echo "PipeWire-Nullsenke (48 kHz, Quantum 128)${last:+, alle $(nproc) Kerne belegt} (die kurzen Läufe):"
    "$wurzel/tests/support/mit_pipewire.sh" "$b/bench/programm/bench_zeittreue" \
        2> >(grep -v 'dbus-daemon' >&2) || fehler=1
    lastAus
done

titel "2. Taste bis Punkt (XTest -> XGetImage der Punktzeile), 200 Tasten"
echo "Ganzer Weg (XTest-Aufruf bis Punkt im Bild, ms):"
printf '%-30s %6s | %8s %8s %8s %8s |\n' "Last" "Anzahl" "median" "p95" "max" "min"
for lastfall in leerlauf voll; do
    [ "$lastfall" = voll ] && lastAn
    if programmStarten Punkte 20 5 1; then
        if [ "$lastfall" = voll ]; then
            printf '%-30s ' "alle $(nproc) Kerne belegt"
        else
            printf '%-30s ' "Leerlauf"
        fi
        "$xmess" punkte 200 || fehler=1
    else
        fehler=1
    fi
    programmBeenden
    lastAus
done
# Once more under load with the trial window timing itself: the program's own part, from
# the key event's server time stamp to the end of the paint that shows the dot, split at the
# moment the key handler runs; with the crash journal as the program keeps it, and without.
for journal in mit ohne; do
    schalter=""
    [ "$journal" = ohne ] && schalter=--ohne-journal
    lastAn
    if programmStarten Punkte 20 5 1 bench_punktzeit "$schalter"; then
        printf '%-30s ' "belegt, eigene Messung, $journal Journal"
        "$xmess" punkte 200 || fehler=1
        warten 10 sh -c "! kill -0 $pid" || true
        echo "Programmseite derselben Tasten, alle $(nproc) Kerne belegt:"
        grep -v '^ALSA\|^$' "$ordner/ausgabe.log" | grep -A9 '^Priorit' || fehler=1
    else
        fehler=1
    fi
    programmBeenden
    lastAus
done

titel "3. Start und Speicher"
"$xmess" start 10 "$ordner/korvelin" || fehler=1

titel "4. Tastensalve in einem Testintervall von 5 s (XTest, so schnell der Server nimmt)"
printf '%6s | %9s | %10s | %6s | %s\n' "Tasten" "Dauer ms" "Tasten/s" "erfasst" "Vergleich mit der Tastenzeiten-Datei"
if programmStarten Salve 5 5 1; then
    "$xmess" salve 5000 "$ordner/Auswertungen/Tastenzeiten/Salve.csv" || fehler=1
    ergebnis="$ordner/Auswertungen/Salve.csv"
    if [ -f "$ergebnis" ]; then
        # Sequences and single errors of trial 1, as the results file counts them.
        echo "Ergebniszeile: $(sed -n 8p "$ergebnis" | tr -d '\r')"
    else
        echo "FEHLER: keine Ergebnisdatei"
        fehler=1
    fi
else
    fehler=1
fi
programmBeenden
rss=$(grep -E '^[0-9]+$' "$ordner/rss.txt" | tail -n1)
echo "Spitzen-RSS des ganzen Laufs (1 Durchgang, 5000 Tasten): $((${rss:-0} / 1024)) MB"

titel "5. Bewerten und Schreiben (255 Durchgänge zu 255 s, Taste gehalten, 30 Wiederholungen/s)"
"$b/bench/results/bench_ergebnis" || fehler=1

titel "6. korvelin-auswertung (255 Durchgänge, 30 Tasten/s: lesen, prüfen, Tabellen, Bilder, BIDS)"
"$b/bench/auswertung/bench_auswertung" || fehler=1

titel "7. korvelin-auswertung auf einer Studie (500 Probanden, 2 Gruppen, Studienbogen; Ziel: mit Bildern und BIDS ≤ 5 s, ≤ 200 MB)"
"$b/bench/auswertung/bench_studie" 50 500 || fehler=1
echo
echo "Auf zwei Kernen (taskset -c 0,1):"
taskset -c 0,1 "$b/bench/auswertung/bench_studie" 500 || fehler=1

titel "Zeitgeber und Ton"
"$b/bench/platform/bench_zeitgeber" || fehler=1
echo
# Tones planned as a run plans them, their onsets at the converter against their due times.
for lastfall in "" --last; do
    echo
    echo "Ton auf der PulseAudio-Nullsenke (44,1 kHz)${lastfall:+, alle $(nproc) Kerne belegt}:"
    "$b/bench/platform/bench_ton" $lastfall || fehler=1
done
for q in 64 256 1024; do
    for lastfall in "" --last; do
        echo
        echo "Ton auf der PipeWire-Nullsenke (48 kHz, Quantum $q, PipeWires eigener Strom)${lastfall:+, alle $(nproc) Kerne belegt}:"
        KORVELIN_PW_QUANTUM=$q "$wurzel/tests/support/mit_pipewire.sh" "$b/bench/platform/bench_ton" \
            $lastfall 2> >(grep -v 'dbus-daemon' >&2) || fehler=1
    done
done

# 51 trials of a run with test intervals of 1 s and pauses of 5 s: 302 tones, 4 minutes each
# (KORVELIN_AUFNAHME_DURCHGAENGE sets fewer). The start tone answers an ENTER, and every onset,
# the start tone's included, is measured against the timeline from the start tone's onset in
# the recording: one table row per sink and load.
durchgaenge=${KORVELIN_AUFNAHME_DURCHGAENGE:-51}
titel "Aussetzer und Einsatz gegen die Fälligkeit über $durchgaenge Durchgänge (Aufnahme des Nullsenken-Monitors)"
tabelle="$ordner/einsatz.txt"
: >"$tabelle"
aufnahme() {
    local fall=$1
    shift
    KORVELIN_AUFNAHME_DURCHGAENGE=$durchgaenge "$@" --gtest_filter='VieleToene.*' 2> >(grep -v 'dbus-daemon' >&2) |
        grep -E '^(Priorit|[0-9]+ Klänge|Einsatz)|dropout of|^\[  FAILED  \] Viele' >"$ordner/aufnahme.txt"
    sed 's/^/  /' "$ordner/aufnahme.txt"
    # "Einsatz ab dem Startton: N Klänge (...), max |Fehler| X ms (bei T ms), SD S ms; ...;
    # Startton V ms nach dem ENTER"
    sed -n 's/^Einsatz ab dem Startton: \([0-9]*\) Klänge.*max |Fehler| \([0-9.]*\) ms.*SD \([0-9.]*\) ms.*Startton \([0-9.]*\) ms nach dem ENTER.*/\1 \2 \3 \4/p' \
        "$ordner/aufnahme.txt" | {
        read -r klaenge fehler sd vorlauf || { printf '%-44s | keine Messung\n' "$fall" >>"$tabelle"; return; }
        printf '%-44s | %6s | %21s | %8s | %19s\n' "$fall" "$klaenge" "$fehler" "$sd" "$vorlauf" >>"$tabelle"
    }
}
# On a server of its own: the null sink keeps time only where a frame is whole microseconds.
echo "PulseAudio (Nullsenke mit 250 kHz), Leerlauf:"
KORVELIN_SENKENRATE=250000 aufnahme "PulseAudio 250 kHz, Leerlauf" "$wurzel/tests/support/mit_pulse.sh" "$b/bench/platform/bench_tonaufnahme"
echo "PulseAudio (Nullsenke mit 250 kHz), alle $(nproc) Kerne belegt:"
KORVELIN_SENKENRATE=250000 KORVELIN_AUFNAHME_LAST=1 aufnahme "PulseAudio 250 kHz, alle $(nproc) Kerne belegt" "$wurzel/tests/support/mit_pulse.sh" "$b/bench/platform/bench_tonaufnahme"
for q in 64 256 1024; do
    echo "PipeWire (Quantum $q), Leerlauf:"
    KORVELIN_PW_QUANTUM=$q aufnahme "PipeWire Quantum $q, Leerlauf" "$wurzel/tests/support/mit_pipewire.sh" "$b/bench/platform/bench_tonaufnahme"
    echo "PipeWire (Quantum $q), alle $(nproc) Kerne belegt:"
    KORVELIN_PW_QUANTUM=$q KORVELIN_AUFNAHME_LAST=1 aufnahme "PipeWire Quantum $q, alle $(nproc) Kerne belegt" "$wurzel/tests/support/mit_pipewire.sh" "$b/bench/platform/bench_tonaufnahme"
done
echo
echo "Jeder Ton gegen die Zeitleiste ab dem Einsatz des Starttons in der Aufnahme (Ziel: max |Fehler| unter 1 ms):"
printf '%-44s | %6s | %21s | %8s | %19s\n' "Senke, Last" "Klänge" "max |Fehler| [ms]" "SD [ms]" "Startton n. ENTER [ms]"
cat "$tabelle"

titel "Läufe in virtueller Zeit"
"$b/bench/run/LaufBenchmark" || fehler=1

[ $fehler -eq 0 ] && echo "Alle Benchmarks liefen durch." || echo "Mindestens ein Benchmark meldete einen Fehler."
exit $fehler
