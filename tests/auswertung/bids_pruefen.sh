#!/usr/bin/env bash
# The BIDS export of the example study with its study sheet through bids-validator
# (tools/bids-validator.sh): no error and no warning but those the data makes, one sub- per
# participant of the sheet with its ses- folders, group and sheet columns in participants.tsv
# (Alter as age), the trial scores of a session whose keystroke file is missing and no empty key
# events for it, acq_time in ISO 8601, the sidecars once at the top, trial rows in the events.
# Usage: bids_pruefen.sh KORVELIN_AUSWERTUNG AUSWERTUNG_BEISPIEL
set -u
programm=$1 beispiel=$2
validator=$(cd "$(dirname "$0")/../.." && pwd)/tools/bids-validator.sh
ordner=$(mktemp -d)
[ -n "${BEHALTEN:-}" ] && echo "$ordner"
trap '[ -n "${BEHALTEN:-}" ] || rm -rf "$ordner"' EXIT
fehler() { echo "FEHLER: $*" >&2; exit 1; }
cd "$ordner" || exit 1
"$beispiel" studie >/dev/null || fehler "Beispielstudie nicht geschrieben"
A="studie/Rechner A/Auswertungen" B="studie/Rechner B/Auswertungen"
rm "$B/Tastenzeiten/P05 Morgen.csv" || fehler "keine Tastenzeiten von P05 Morgen"
# Sheet columns BIDS has names and values for, one with a unit, a category.
awk -F';' -v OFS=';' '{ sub(/\r$/, "") }
    NR == 1 { print $0, "Geschlecht", "Händigkeit", "Schlafdauer [h]", "Bedingung"; next }
    $2 == "P01" { print $0, "w", "rechts", "7,5", "A"; next }
    $2 == "P02" { print $0, "m", "links", "6", "B"; next }
    $2 == "P03" { print $0, "d", "rechts", "8", "A"; next }
    $2 == "P04" { print $0, "w", "beidhändig", "", "B"; next }
    { print $0, "m", "rechts", "5,5", "A" }' studie/Studie.csv >studie/Bogen.csv
mv studie/Bogen.csv studie/Studie.csv
"$programm" "$A" "$B" --studie studie/Studie.csv --bids bids --ohne-bilder >aus.txt 2>fehler.txt
[ $? -eq 2 ] || fehler "Rückgabe nicht 2 (eine Tastenzeiten-Datei fehlt): $(cat fehler.txt)"

"$validator" bids >validator.txt 2>&1 || { cat validator.txt >&2; fehler "bids-validator meldet Fehler"; }
grep -q '\[ERR\]' validator.txt && fehler "bids-validator meldet Fehler: $(cat validator.txt)"
# The warnings the data makes: P05's morning without its keystroke file has no events
# (INCONSISTENT_SUBJECTS), P03 alone has a third session (MISSING_SESSION), and the program
# cannot know the authors (NO_AUTHORS). Any other is one the export could avoid.
andere=$(grep -o 'code: [0-9]* - [A-Z_]*' validator.txt |
    grep -v -e 'INCONSISTENT_SUBJECTS$' -e 'MISSING_SESSION$' -e 'NO_AUTHORS$')
[ -z "$andere" ] || fehler "vermeidbare Warnungen: $andere
$(cat validator.txt)"
fehlend=$(sed -n '/INCONSISTENT_SUBJECTS/,/neurostars/p' validator.txt | grep -o 'Missing file: .*' | sort -u)
[ "$fehlend" = "Missing file: sub-P05_ses-Morgen_task-mst_events.tsv" ] ||
    fehler "fehlende Dateien außer den Tastenereignissen von P05 Morgen: $fehlend"

subs=$(cd bids && ls -d sub-* | tr '\n' ' ')
[ "$subs" = "sub-P01 sub-P02 sub-P03 sub-P04 sub-P05 " ] || fehler "sub-Ordner: $subs"
[ "$(cat bids/participants.tsv)" = "$(printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' \
    participant_id group age sex handedness schlafdauer bedingung \
    sub-P01 Schlaf 23 F R 7.5 A sub-P02 Schlaf 31 M L 6 B sub-P03 Schlaf 27 O R 8 A \
    sub-P04 Wach 25 F A n/a B sub-P05 Wach 29 M R 5.5 A)" ] ||
    fehler "participants.tsv: $(cat bids/participants.tsv)"
grep -A3 '"schlafdauer"' bids/participants.json | grep -q '"Units": "h"' ||
    fehler "schlafdauer ohne Einheit: $(cat bids/participants.json)"
[ "$(cd bids/sub-P03 && ls -d ses-* | tr '\n' ' ')" = "ses-Abend ses-Morgen ses-Nachmittag " ] ||
    fehler "ses-Ordner von P03: $(ls bids/sub-P03)"
beh=bids/sub-P05/ses-Morgen/beh/sub-P05_ses-Morgen_task-mst
[ "$(wc -l <"$beh"_beh.tsv)" = 13 ] || fehler "Durchgänge ohne Tastenzeiten: $(cat "$beh"_beh.tsv)"
[ ! -e "$beh"_events.tsv ] || fehler "leere Tastenereignisse ohne Tastenzeiten-Datei"
grep -q $'^ses-Abend\t2026-12-21T[0-9:]*\tP01 Abend\t' bids/sub-P01/sub-P01_sessions.tsv ||
    fehler "acq_time nicht ISO 8601: $(cat bids/sub-P01/sub-P01_sessions.tsv)"
grep -q $'^ses-Morgen\tn/a\tP05 Morgen\t' bids/sub-P05/sub-P05_sessions.tsv ||
    fehler "Sitzung ohne Beginn: $(cat bids/sub-P05/sub-P05_sessions.tsv)"
grep -q '"Version": "[0-9]' bids/dataset_description.json || fehler "GeneratedBy ohne Version"
! grep -q $'\r' bids/README || fehler "README mit CR-LF"
for f in task-mst_beh.json task-mst_events.json; do
    [ -f "bids/$f" ] || fehler "$f fehlt oben"
done
eigene=$(find bids/sub-* -name '*_beh.json' -o -name '*_events.json')
[ -z "$eigene" ] || fehler "Seitenwagen je Datei, obwohl der oben gilt: $eigene"
ereignisse=bids/sub-P01/ses-Abend/beh/sub-P01_ses-Abend_task-mst_events.tsv
head -n1 "$ereignisse" | grep -q $'^onset\tduration\ttrial_type\t' ||
    fehler "trial_type fehlt: $(head -n1 "$ereignisse")"
[ "$(cut -f3 "$ereignisse" | grep -c '^test$')" = 12 ] || fehler "nicht 12 Testintervalle in $ereignisse"
[ "$(cut -f3 "$ereignisse" | grep -c '^pause$')" = 11 ] || fehler "nicht 11 Pausen in $ereignisse"
echo "BIDS-Prüfung bestanden: $(grep -c WARN validator.txt) Warnungen, keine Fehler"
