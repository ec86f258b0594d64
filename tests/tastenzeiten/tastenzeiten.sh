#!/usr/bin/env bash
# A whole run by real X events, keys sent with known gaps by xfolge, which notes when each was
# sent on the monotonic clock. Checks every row of the keystroke-times file against what was
# sent: times, hold times, trial, attempt and place, key names and codes, the repeats of a held key, the
# "korrekt" flags against the results file, which itself must be exactly as expected; then a
# run left with keypad plus, which must write neither file.
# Usage (on its own Xvfb and PulseAudio): tastenzeiten.sh KORVELIN XGRIFF XFOLGE FENSTERSCHLIESSEN
set -u
programm=$1 xgriff=$2 xfolge=$3 schliessen=$4
ordner=$(mktemp -d)
pid=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; rm -rf "$ordner"' EXIT
cp "$programm" "$ordner/korvelin"

. "$(dirname "$0")/../support/x_hilfen.sh"

# X keycodes of the evdev layout that Xvfb starts with.
ENTER=36 NUM_PLUS=86
H1=10 H2=11 H3=12 H4=13 H9=18
N1=87 N2=88 N3=89 N4=83
HALTEN_MS=720
VERZOEGERUNG_MS=200 RATE_HZ=30

# The server's own key repeat, at a known delay and rate.
xset r on
xset r rate $VERZOEGERUNG_MS $RATE_HZ

"$ordner/korvelin" >"$ordner/ausgabe.log" 2>&1 &
pid=$!
warten 20 sichtbar Korvelin || fehler "Setup-Fenster erscheint nicht"
fenster=$(sichtbar Korvelin | head -n1)
sleep 0.3

einstellen() { # NAME: fills the fields (focus in NameText) and clicks "Versuch starten"
    tippen ctrl+a
    xdotool type --delay 30 "$1"
    tippen Tab ctrl+a 4 1 3 2 4
    tippen Tab ctrl+a 6
    tippen Tab ctrl+a 5
    tippen Tab ctrl+a 2
    xdotool mousemove --window "$fenster" 216 192 click 1
    warten 10 sichtbar "Korvelin - Versuch" || fehler "Versuchsfenster erscheint nicht"
    sleep 0.5
    frei || fehler "Eingabe vor dem Start gesperrt"
}
einstellen "Tasten Probe"

# Trial 1: the sequence on the main row, the same digits on the keypad (NumLock on), one wrong
# key, the sequence again; ragged gaps. The start tone holds input until its 0.9 s have
# sounded, from the stream's lead after the ENTER.
beginnSek=$(date '+%s')
# Some keys are held for known times (below the server's repeat delay), the others let go at
# once.
"$xfolge" --numlock an $ENTER w:1300 \
    +$H4 w:95 -$H4 w:55 $H1 w:90 +$H3 w:130 -$H3 w:80 $H2 w:120 $H4 w:260 \
    $N4 w:75 +$N1 w:120 -$N1 w:60 $N3 w:95 $N2 w:140 $N4 w:300 \
    $H9 w:110 \
    $H4 w:65 $H1 w:230 $H3 w:100 $H2 w:155 +$H4 w:170 -$H4 >"$ordner/gesendet1.txt" ||
    fehler "xfolge scheitert"
# The pause holds input; trial 2 begins with its release.
warten 10 gesperrt || fehler "Eingabe in der Pause nicht gesperrt"
warten 15 frei || fehler "Sperre nach der Pause nicht aufgehoben"
sleep 0.2
# Trial 2: the sequence, "2" held until the server repeats it, the sequence again.
"$xfolge" $H4 w:120 $H1 w:140 $H3 w:100 $H2 w:130 $H4 w:200 \
    +$H2 w:$HALTEN_MS -$H2 w:250 \
    $H4 w:110 $H1 >"$ordner/gesendet2.txt" || fehler "xfolge scheitert"
# The program is held while two more keys are sent: it reads them late, their times must still
# be those of their own events.
sleep 0.125
kill -STOP "$pid"
"$xfolge" $H3 w:135 $H2 >>"$ordner/gesendet2.txt" || { kill -CONT "$pid"; fehler "xfolge scheitert"; }
sleep 0.4
kill -CONT "$pid"
"$xfolge" w:145 $H4 >>"$ordner/gesendet2.txt" || fehler "xfolge scheitert"

ergebnis="$ordner/Auswertungen/Tasten Probe.csv"
zeiten="$ordner/Auswertungen/Tastenzeiten/Tasten Probe.csv"
warten 15 test -f "$zeiten" || fehler "Tastenzeiten-Datei fehlt"
warten 5 test -f "$ergebnis" || fehler "Ergebnisdatei fehlt"
warten 5 frei || fehler "Eingabe nach dem Ende gesperrt"
sleep 0.3
echo "--- Tastenzeiten-Datei:"
cat "$zeiten"

# Both files end every line, the last one too, with CRLF and hold no bare line feed.
for datei in "$ergebnis" "$zeiten"; do
    [ "$(tail -c 2 "$datei" | od -An -c | tr -d ' ')" = '\r\n' ] || fehler "$datei endet nicht auf CRLF"
    [ "$(tr -cd '\n' <"$datei" | wc -c)" = "$(tr -cd '\r' <"$datei" | wc -c)" ] ||
        fehler "$datei hat Zeilenenden ohne CR"
done

# Repeats of the held key, as the file has them; the results file's trial 2 follows from them.
wiederholungen=$(tr -d '\r' <"$zeiten" | awk -F';' 'NR > 1 && $4 == 2 && $9 == 1' | wc -l)
echo "--- Wiederholungen der gehaltenen Taste: $wiederholungen"
# Typed in trial 2: 41324, then 2 pressed once and repeated, then 41324.
laenge2=$((11 + wiederholungen))
insgesamt2=$(((laenge2 * 2 + 5) / 10)) # L / 5 to the nearest; never a half for n = 5
printf '%s\r\n' \
    "Proband:;Tasten Probe" \
    "Sequenz:;41324" \
    "Dauer des Testintervalls:; 6" \
    "Dauer des Pausenintervalls:; 5" \
    "Anzahl der Wiederholungen:; 2" \
    "" \
    "Durchgang;Sequenzen insgesamt;korrekte Sequenzen;Einzelfehler" \
    " 1; 3; 2; 6" \
    " 2; $insgesamt2; 2; $((laenge2 - 10))" \
    "" \
    "Summen:;=Summe(B8:B9);=Summe(C8:C9);=Summe(D8:D9)" >"$ordner/erwartet.csv"
if ! cmp "$ordner/erwartet.csv" "$ergebnis"; then
    echo "erwartet:" >&2
    od -c "$ordner/erwartet.csv" >&2
    echo "geschrieben:" >&2
    od -c "$ergebnis" >&2
    fehler "Ergebnisdatei weicht ab"
fi

# Row by row against what was sent. Sent lines: KEYCODE BEFORE_NS AFTER_NS; the first is the
# ENTER. The expected "korrekt" of each press follows from what was typed; repeats are the 2s
# inside the held key's run, which belong to no correct sequence.
tr -d '\r' <"$zeiten" >"$ordner/zeiten.txt"
awk -F';' \
    -v beginnA="$(date -d "@$beginnSek" '+%Y-%m-%d %H:%M:%S')" \
    -v beginnB="$(date -d "@$((beginnSek + 1))" '+%Y-%m-%d %H:%M:%S')" \
    -v halten=$HALTEN_MS -v verzoegerung=$VERZOEGERUNG_MS -v rate=$RATE_HZ \
    -v wiederholungen="$wiederholungen" -v durchgang2Ms=9700 \
    -v korrekt1="11111""00000""0""11111" \
    -v korrekt2="11111$(printf '0%.0s' $(seq 0 "$wiederholungen"))11111" \
    -v ergebnisKorrekt="$(tr -d '\r' <"$ergebnis" | awk -F';' 'NR == 8 || NR == 9 { printf "%d ", $3 }')" \
    -f "$(dirname "$0")/pruefen.awk" \
    "$ordner/gesendet1.txt" "$ordner/gesendet2.txt" "$ordner/zeiten.txt" ||
    fehler "Zeilen weichen ab"

# Leaving the finished run; a second run is left with keypad plus in its test interval.
tippen KP_Add
warten 5 bash -c "! xdotool search --onlyvisible --name '^Korvelin - Versuch\$'" ||
    fehler "Versuchsfenster bleibt sichtbar"
xdotool mousemove --window "$fenster" 216 21 click 1
sleep 0.2
einstellen "Abbruch Probe"
"$xfolge" $ENTER w:1300 $H4 w:100 $H1 w:100 $H3 w:100 >/dev/null || fehler "xfolge scheitert"
"$xfolge" $NUM_PLUS >/dev/null || fehler "xfolge scheitert"
warten 5 bash -c "! xdotool search --onlyvisible --name '^Korvelin - Versuch\$'" ||
    fehler "Versuchsfenster bleibt nach dem Abbruch sichtbar"
# Longer than the test interval: a run that went on regardless would have written by now.
sleep 7
[ -e "$ordner/Auswertungen/Abbruch Probe.csv" ] && fehler "abgebrochener Lauf schrieb eine Ergebnisdatei"
[ -e "$ordner/Auswertungen/Tastenzeiten/Abbruch Probe.csv" ] &&
    fehler "abgebrochener Lauf schrieb eine Tastenzeiten-Datei"
[ "$(find "$ordner/Auswertungen" -type f | wc -l)" = 2 ] || fehler "unerwartete Dateien in Auswertungen"

programmSchliessen
wait "$pid"
rc=$?
pid=
[ $rc -eq 0 ] || { cat "$ordner/ausgabe.log" >&2; fehler "Programm endet mit $rc"; }
echo "Tastenzeiten-Lauf bestanden"
