#!/usr/bin/env bash
# The BIDS export of the example study with its study sheet through bids-validator
# (tools/bids-validator.sh): no error, one sub- per participant of the sheet with its ses-
# folders, group and sheet columns in participants.tsv, the trial scores of a session whose
# keystroke file is missing and no empty key events for it, acq_time in ISO 8601.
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
"$programm" "$A" "$B" --studie studie/Studie.csv --bids bids --ohne-bilder >aus.txt 2>fehler.txt
[ $? -eq 2 ] || fehler "Rückgabe nicht 2 (eine Tastenzeiten-Datei fehlt): $(cat fehler.txt)"

"$validator" bids >validator.txt 2>&1 || { cat validator.txt >&2; fehler "bids-validator meldet Fehler"; }
grep -q '\[ERR\]' validator.txt && fehler "bids-validator meldet Fehler: $(cat validator.txt)"

subs=$(cd bids && ls -d sub-* | tr '\n' ' ')
[ "$subs" = "sub-P01 sub-P02 sub-P03 sub-P04 sub-P05 " ] || fehler "sub-Ordner: $subs"
[ "$(cat bids/participants.tsv)" = "$(printf 'participant_id\tgroup\talter\nsub-P01\tSchlaf\t23\nsub-P02\tSchlaf\t31\nsub-P03\tSchlaf\t27\nsub-P04\tWach\t25\nsub-P05\tWach\t29')" ] ||
    fehler "participants.tsv: $(cat bids/participants.tsv)"
[ "$(cd bids/sub-P03 && ls -d ses-* | tr '\n' ' ')" = "ses-Abend ses-Morgen ses-Nachmittag " ] ||
    fehler "ses-Ordner von P03: $(ls bids/sub-P03)"
beh=bids/sub-P05/ses-Morgen/beh/sub-P05_ses-Morgen_task-mst
[ "$(wc -l <"$beh"_beh.tsv)" = 13 ] || fehler "Durchgänge ohne Tastenzeiten: $(cat "$beh"_beh.tsv)"
[ ! -e "$beh"_events.tsv ] || fehler "leere Tastenereignisse ohne Tastenzeiten-Datei"
grep -q $'^ses-Abend\t2026-12-21T[0-9:]*\tP01 Abend\t' bids/sub-P01/sub-P01_sessions.tsv ||
    fehler "acq_time nicht ISO 8601: $(cat bids/sub-P01/sub-P01_sessions.tsv)"
grep -q $'^ses-Morgen\tn/a\tP05 Morgen\t' bids/sub-P05/sub-P05_sessions.tsv ||
    fehler "Sitzung ohne Beginn: $(cat bids/sub-P05/sub-P05_sessions.tsv)"
echo "BIDS-Prüfung bestanden: $(grep -c WARN validator.txt) Warnungen, keine Fehler"
