#!/usr/bin/env bash
# korvelin-auswertung as a user calls it, on the files of a small study written by whole runs in
# virtual time: exit status 0 with every table and plot, with pairs and with the study sheet, 1
# with a German message and nothing written for a refusal, 2 when a check line finds a row
# changed by hand.
# Usage: kommandozeile.sh KORVELIN_AUSWERTUNG AUSWERTUNG_BEISPIEL [ohne-svg]
# (ohne-svg: a build without Qt Svg, which must write the PNG plots and no SVG)
set -u
programm=$1 beispiel=$2 svg=${3:-mit-svg}
ordner=$(mktemp -d)
trap 'rm -rf "$ordner"' EXIT
fehler() { echo "FEHLER: $*" >&2; exit 1; }
cd "$ordner" || exit 1
"$beispiel" studie >/dev/null || fehler "Beispielstudie nicht geschrieben"
A="studie/Rechner A/Auswertungen" B="studie/Rechner B/Auswertungen"
printf 'Training;Retest\r\nP01 Abend;P01 Morgen\r\nP02 Abend;P02 Morgen\r\nP03 Abend;P03 Morgen\r\n' >paare.csv

"$programm" "$A" "$B" --paare paare.csv --bids bids >aus.txt 2>fehler.txt
rc=$?
[ $rc -eq 0 ] || { cat fehler.txt >&2; fehler "Rückgabe $rc statt 0"; }
for f in Sitzungen Probanden Gruppen Durchgaenge Uebergaenge Pruefung Spalten; do
    [ -s "Zusammenfassung/$f.csv" ] || fehler "Zusammenfassung/$f.csv fehlt"
done
for f in Uebersicht Gruppen Offline-Gewinn Probanden/P01 "Probanden/Anna Beispiel"; do
    [ -s "Zusammenfassung/Lernkurven/$f.png" ] || fehler "Lernkurve $f.png fehlt"
    if [ "$svg" = ohne-svg ]; then
        [ ! -e "Zusammenfassung/Lernkurven/$f.svg" ] || fehler "Lernkurve $f.svg ohne Qt Svg geschrieben"
    else
        [ -s "Zusammenfassung/Lernkurven/$f.svg" ] || fehler "Lernkurve $f.svg fehlt"
    fi
done
[ -s bids/sub-P02/ses-Retest/beh/sub-P02_ses-Retest_task-mst_events.tsv ] || fehler "BIDS-Datei fehlt"
[ "$(grep -c 'stimmt überein' aus.txt)" = 12 ] || fehler "nicht alle zwölf Prüfzeilen stimmen"

# The study sheet: one row per participant, both groups, the session without a row named.
"$programm" "$A" "$B" --studie studie/Studie.csv --ziel bogen >aus.txt 2>fehler.txt
rc=$?
[ $rc -eq 0 ] || { cat fehler.txt >&2; fehler "Studienbogen: Rückgabe $rc statt 0"; }
[ "$(wc -l <bogen/Probanden.csv)" = 6 ] || fehler "Probanden.csv: nicht fünf Probanden: $(cat bogen/Probanden.csv)"
grep -q $'^P03;Schlaf;27;3;' bogen/Probanden.csv || fehler "Probanden.csv: P03 fehlt oder falsch"
grep -q '^Wach;Offline-Gewinn letzte N;1-2;Morgen-Abend;2;' bogen/Gruppen.csv || fehler "Gruppen.csv: Wach fehlt"
grep -q 'ohne Zeile im Studienbogen.*„Anna Beispiel“' fehler.txt || fehler "kein Hinweis auf Anna Beispiel: $(cat fehler.txt)"
[ -s bogen/Lernkurven/Probanden/P03.png ] || fehler "Lernkurve P03 fehlt"
if [ "$svg" != ohne-svg ]; then
    grep -q '<svg width="85mm"' bogen/Lernkurven/Gruppen.svg || fehler "Gruppen.svg nicht 8,5 cm breit"
fi

# A double column, given with a decimal comma; a width of no figure refused.
"$programm" "$A" "$B" --studie studie/Studie.csv --bildbreite 17,5 --ziel breit >aus.txt 2>fehler.txt ||
    fehler "--bildbreite 17,5: $(cat fehler.txt)"
if [ "$svg" != ohne-svg ]; then
    grep -q '<svg width="175mm"' breit/Lernkurven/Uebersicht.svg || fehler "Uebersicht.svg nicht 17,5 cm breit"
fi
"$programm" "$A" --bildbreite 2 --ziel z4 2>fehler.txt && fehler "--bildbreite 2 angenommen"
grep -q 'keine Breite von 5 bis 50 cm' fehler.txt || fehler "keine Meldung zu --bildbreite: $(cat fehler.txt)"
[ ! -e z4 ] || fehler "abgelehnte --bildbreite legte einen Zielordner an"
"$programm" "$A" --studie studie/Studie.csv --paar "P01 Abend=P01 Morgen" --ziel z0 2>fehler.txt &&
    fehler "--studie mit --paar angenommen"
# A sheet with faults: each on a line of its own on standard error.
printf 'Name;Proband;Sitzung\r\nP01 Abend;P01;Abend\r\nP01 Morgen;P01;Abend\r\nP02 Abend;;Abend\r\n' >falsch.csv
"$programm" "$A" "$B" --studie falsch.csv --ziel z0 2>fehler.txt && fehler "fehlerhafter Bogen angenommen"
# Line ends as the system writes them (CR LF under Windows) do not count.
sed -i 's/\r$//' fehler.txt
grep -q '^Studienbogen „falsch.csv“, 2 Fehler:$' fehler.txt &&
    grep -q '^  Zeile 3: Proband „P01“ hat die Sitzung „Abend“ schon in Zeile 2.$' fehler.txt &&
    grep -q '^  Zeile 4: leer ist Proband.$' fehler.txt ||
    fehler "Fehler des Bogens nicht je Zeile: $(cat fehler.txt)"
[ ! -e z0 ] || fehler "abgelehnter Studienbogen legte einen Zielordner an"

# The same target again: refused, nothing touched.
vorher=$(stat -c %Y Zusammenfassung/Durchgaenge.csv)
"$programm" "$A" "$B" >aus.txt 2>fehler.txt
rc=$?
[ $rc -eq 1 ] || fehler "nicht leerer Zielordner: Rückgabe $rc statt 1"
grep -q 'ist nicht leer' fehler.txt || fehler "keine Meldung zum Zielordner: $(cat fehler.txt)"
[ "$(stat -c %Y Zusammenfassung/Durchgaenge.csv)" = "$vorher" ] || fehler "Tabelle trotz Ablehnung ersetzt"

# Bad options.
"$programm" "$A" --paar "P01 Abend" --ziel z1 2>fehler.txt && fehler "--paar ohne = angenommen"
grep -q 'hat nicht die Form' fehler.txt || fehler "keine Meldung zu --paar"
"$programm" "$A" --n 0 --ziel z2 2>fehler.txt && fehler "--n 0 angenommen"
"$programm" "$A" --unbekannt --ziel z3 2>fehler.txt && fehler "unbekannte Option angenommen"
grep -q 'Unbekannte Option „--unbekannt“' fehler.txt || fehler "keine Meldung zur Option: $(cat fehler.txt)"
# The system's reason in German, not in the system's English.
"$programm" "$A" --paare fehlt.csv --ziel z4 2>fehler.txt && fehler "fehlende Paardatei angenommen"
grep -q 'fehlt.csv“ kann nicht gelesen werden: die Datei oder der Ordner fehlt' fehler.txt ||
    fehler "kein deutscher Grund: $(cat fehler.txt)"
[ ! -e z1 ] && [ ! -e z2 ] && [ ! -e z3 ] && [ ! -e z4 ] || fehler "abgelehnter Aufruf legte einen Zielordner an"
# Tables in UTF-8 with a byte-order mark unless Windows-1252 is asked for; the old --utf8 still
# accepted, but not beside --windows1252.
"$programm" "$A" --utf8 --ziel alt-utf8 >/dev/null 2>fehler.txt || fehler "--utf8 abgelehnt: $(cat fehler.txt)"
[ "$(head -c 3 alt-utf8/Sitzungen.csv | od -An -tx1 | tr -d ' ')" = efbbbf ] || fehler "--utf8: kein Byte-Order-Mark"
"$programm" "$A" --windows1252 --ziel w1252 >/dev/null 2>fehler.txt || fehler "--windows1252 abgelehnt: $(cat fehler.txt)"
head -c 8 w1252/Sitzungen.csv | grep -q '^Proband;' || fehler "--windows1252: Byte-Order-Mark oder falscher Anfang"
grep -q $'Durchg\xe4nge' w1252/Sitzungen.csv || fehler "--windows1252: kein ä in Windows-1252"
"$programm" "$A" --windows1252 --utf8 --ziel z5 2>fehler.txt && fehler "--windows1252 mit --utf8 angenommen"
grep -q 'schließen einander aus' fehler.txt || fehler "keine Meldung zu --windows1252 --utf8: $(cat fehler.txt)"
[ ! -e z5 ] || fehler "abgelehnter Aufruf legte einen Zielordner an"
# A pipe, a device or a huge file as the sheet or the pairs file is refused at once, never read.
# (Windows has no pipe at a path nor /dev/zero: under wine only the huge file.)
truncate -s 65M riesig.csv
faelle=(riesig.csv)
if [ -z "${KORVELIN_UNTER_WINE:-}" ]; then
    mkfifo rohr
    faelle+=(rohr /dev/zero)
fi
for datei in "${faelle[@]}"; do
    for option in --studie --paare; do
        status=0
        timeout 60 "$programm" "$A" "$option" "$datei" --ziel z6 >/dev/null 2>fehler.txt || status=$?
        [ "$status" -ne 0 ] && [ "$status" -ne 124 ] && [ "$status" -lt 128 ] ||
            fehler "$option $datei: Status $status"
        grep -Eq 'keine gewöhnliche Datei|größer als jede Datei des Programms' fehler.txt ||
            fehler "$option $datei: keine Meldung: $(cat fehler.txt)"
    done
done
[ ! -e z1 ] && [ ! -e z2 ] && [ ! -e z3 ] && [ ! -e z4 ] && [ ! -e z6 ] || fehler "abgelehnter Aufruf legte einen Zielordner an"
"$programm" --hilfe >hilfe.txt || fehler "--hilfe scheitert"
grep -q -- '--windows1252' hilfe.txt || fehler "Hilfe nennt --windows1252 nicht"
grep -q '^Aufruf: .*\[Optionen\] ORDNER' hilfe.txt && grep -q -- '--ueberschreiben' hilfe.txt ||
    fehler "Hilfe unvollständig: $(cat hilfe.txt)"

# A run killed while it builds its target: its hidden folder stays only until the next run for
# that target, which leaves a living run's folder alone.
rest=
for versuch in 1 2 3 4 5 6 7 8 9 10; do
    "$programm" "$A" "$B" --studie studie/Studie.csv --bids abbruch-bids --ziel abbruch >/dev/null 2>&1 &
    pid=$!
    while kill -0 "$pid" 2>/dev/null; do
        rest=$(compgen -G '.abbruch.korvelin-neu-*[!e]' | head -n 1)
        [ -n "$rest" ] && { kill -STOP "$pid"; break; }
        sleep 0.002
    done
    [ -n "$rest" ] && break
    wait "$pid"
    rm -rf abbruch abbruch-bids
done
[ -n "$rest" ] || fehler "kein Zwischenordner gesehen, in $versuch Läufen"
[ -e "$rest.sperre" ] || fehler "keine Sperrdatei neben $rest"
"$programm" "$A" --ziel abbruch >/dev/null 2>fehler.txt
[ -d "$rest" ] || fehler "der Zwischenordner eines laufenden Laufs wurde entfernt"
kill -KILL "$pid"
wait "$pid" 2>/dev/null
rm -rf abbruch
"$programm" "$A" --ziel abbruch >/dev/null 2>fehler.txt || fehler "nach dem Abbruch: $(cat fehler.txt)"
[ -s abbruch/Sitzungen.csv ] || fehler "nach dem Abbruch nichts geschrieben"
[ -z "$(compgen -G '.abbruch.korvelin-*')" ] || fehler "Reste des abgebrochenen Laufs: $(compgen -G '.abbruch.korvelin-*')"

# A row changed by hand: written, exit status 2, the check line names the trial.
sed -i 's/^ 5; 16; 13; 15\r$/ 5; 16; 15; 15\r/' "$A/P02 Abend.csv"
grep -q $'^ 5; 16; 15; 15\r$' "$A/P02 Abend.csv" || fehler "Zeile nicht geändert"
"$programm" "$A" "$B" --paare paare.csv --ziel geaendert >aus.txt 2>fehler.txt
rc=$?
[ $rc -eq 2 ] || fehler "geänderte Zeile: Rückgabe $rc statt 2"
grep -q 'Prüfung P02 Abend: weicht ab (Durchgang 5: Ergebnisdatei 16/15/15, Tastenzeiten neu bewertet 16/13/15)' fehler.txt ||
    fehler "Prüfzeile fehlt: $(cat fehler.txt)"
[ -s geaendert/Pruefung.csv ] || fehler "Pruefung.csv fehlt"
echo "Kommandozeile bestanden"
