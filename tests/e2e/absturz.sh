#!/usr/bin/env bash
# Kills real runs with SIGKILL at 30 moments after ENTER, spread over a run of two trials
# (test intervals, pauses, tones, the end) with a random place within each thirtieth, in three
# lanes on three Xvfb servers at once (absturz_bahn.sh). KORVELIN_SEED repeats a choice.
# Usage (on PulseAudio): absturz.sh KORVELIN XGRIFF FENSTERSCHLIESSEN
set -u
programm=$1 xgriff=$2 schliessen=$3
hier=$(dirname "$0")
wurzel=$(mktemp -d)
trap 'kill $(jobs -p) 2>/dev/null; rm -rf "$wurzel"' EXIT

anzahl=30 bahnen=3
# The run's last file is written about 5.7 s after ENTER; the moments reach beyond it.
spanne=6600
saat=${KORVELIN_SEED:-$(( $(date +%s) % 100000 ))}
echo "Abbruchmomente mit KORVELIN_SEED=$saat"
RANDOM=$saat
declare -a momente
for ((i = 0; i < anzahl; i++)); do
    momente[i]=$((i * spanne / anzahl + RANDOM % (spanne / anzahl)))
done

pids=()
for ((b = 1; b <= bahnen; b++)); do
    eigene=()
    for ((i = b - 1; i < anzahl; i += bahnen)); do
        eigene+=("${momente[i]}")
    done
    "$hier/../support/mit_xvfb.sh" "$hier/absturz_bahn.sh" "$programm" "$xgriff" "$schliessen" \
        "$wurzel/bahn$b" "$b" "${eigene[@]}" 2>"$wurzel/bahn$b.log" &
    pids+=($!)
done
gut=1
for ((b = 1; b <= bahnen; b++)); do
    if ! wait "${pids[b - 1]}"; then
        gut=0
        echo "Bahn $b:" >&2
        grep -v ' Killed ' "$wurzel/bahn$b.log" >&2
    fi
done
[ "$gut" = 1 ] || { echo "FEHLER: eine Bahn ist gescheitert (KORVELIN_SEED=$saat)" >&2; exit 1; }

echo "Bahn, Abbruch [ms nach ENTER], Ende 1 und 2 gesehen [ms], gesicherte Durchgänge, Ergebnisdatei:"
sort -k2 -n "$wurzel"/bahn*/momente.txt | tee "$wurzel/alle.txt"
[ "$(wc -l <"$wurzel/alle.txt")" -eq "$anzahl" ] || { echo "FEHLER: nicht alle $anzahl Abbrüche geprüft" >&2; exit 1; }
# The moments met every part of the run: the first test interval, between the two ends, the end.
awk '$5 == 0 && $6 == "-" { a = 1 } $5 == 1 { b = 1 } $6 == "vollständig" || $5 == 2 { c = 1 }
     END { exit !(a && b && c) }' "$wurzel/alle.txt" ||
    { echo "FEHLER: die Abbrüche trafen nicht jeden Teil des Laufs" >&2; exit 1; }
echo "Abbruchtest bestanden"
