#!/usr/bin/env bash
# The BIDS export of the example study through bids-validator (tools/bids-validator.sh): no
# error, one sub- per participant with its ses- folders, the trial scores of a session whose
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
rm "$B/Tastenzeiten/P03 Morgen.csv" || fehler "keine Tastenzeiten von P03 Morgen"
"$programm" "$A" "$B" --paar "P01 Abend=P01 Morgen" --paar "P02 Abend=P02 Morgen" \
    --paar "P03 Abend=P03 Morgen" --bids bids --ohne-bilder >aus.txt 2>fehler.txt
[ $? -eq 2 ] || fehler "Rückgabe nicht 2 (eine Tastenzeiten-Datei fehlt): $(cat fehler.txt)"

"$validator" bids >validator.txt 2>&1 || { cat validator.txt >&2; fehler "bids-validator meldet Fehler"; }
grep -q '\[ERR\]' validator.txt && fehler "bids-validator meldet Fehler: $(cat validator.txt)"

subs=$(cd bids && ls -d sub-* | tr '\n' ' ')
[ "$subs" = "sub-AnnaBeispiel sub-P01Abend sub-P02Abend sub-P03Abend " ] || fehler "sub-Ordner: $subs"
[ "$(tail -n +2 bids/participants.tsv | wc -l)" = 4 ] || fehler "participants.tsv: $(cat bids/participants.tsv)"
[ "$(cd bids/sub-P03Abend && ls -d ses-*)" = "$(printf 'ses-Retest\nses-Training')" ] ||
    fehler "ses-Ordner von P03: $(ls bids/sub-P03Abend)"
beh=bids/sub-P03Abend/ses-Retest/beh/sub-P03Abend_ses-Retest_task-mst
[ "$(wc -l <"$beh"_beh.tsv)" = 4 ] || fehler "Durchgänge ohne Tastenzeiten: $(cat "$beh"_beh.tsv)"
[ ! -e "$beh"_events.tsv ] || fehler "leere Tastenereignisse ohne Tastenzeiten-Datei"
grep -q $'^ses-Training\t2026-12-21T[0-9:]*\tP01 Abend\t' bids/sub-P01Abend/sub-P01Abend_sessions.tsv ||
    fehler "acq_time nicht ISO 8601: $(cat bids/sub-P01Abend/sub-P01Abend_sessions.tsv)"
grep -q $'^ses-Retest\tn/a\tP03 Morgen\t' bids/sub-P03Abend/sub-P03Abend_sessions.tsv ||
    fehler "Sitzung ohne Beginn: $(cat bids/sub-P03Abend/sub-P03Abend_sessions.tsv)"
echo "BIDS-Prüfung bestanden: $(grep -c WARN validator.txt) Warnungen, keine Fehler"
