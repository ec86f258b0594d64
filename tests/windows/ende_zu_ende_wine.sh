#!/usr/bin/env bash
# One run of the Windows build from its zip under wine, as the experimenter and the participant
# make it, by real X events only: type the settings, click "Komma" and "Versuch starten", ENTER,
# keys in each test interval (sent by xfolge, which notes when), keys during the pause, keypad
# plus, close. Checks the results file byte for byte, every row of the keystroke-times file
# against what was sent, that the keys of the pause are in neither file, and the tones recorded
# from the null sink against the run's timeline.
# Usage (on its own Xvfb and PulseAudio, WINEPREFIX set up by tools/windows-test.sh):
#   ende_zu_ende_wine.sh ZIP XFOLGE FENSTERSCHLIESSEN TONSPUR
set -u
zip=$1 xfolge=$2 schliessen=$3 tonspur=$4
ordner=$(mktemp -d)
pid= parec=
trap '[ -n "$pid" ] && kill "$pid" 2>/dev/null; [ -n "$parec" ] && kill "$parec" 2>/dev/null; wineserver -k 2>/dev/null; rm -rf "$ordner"' EXIT

. "$(dirname "$0")/../support/x_hilfen.sh"
. "$(dirname "$0")/../support/echtzeit.sh"

# X keycodes of the evdev layout that Xvfb starts with.
ENTER=36
H1=10 H2=11 H3=12 H4=13 H9=18
N4=83

(cd "$ordner" && unzip -q "$zip") || fehler "Zip nicht lesbar: $zip"
programm=$(find "$ordner" -name korvelin.exe | head -n1)
[ -n "$programm" ] || fehler "korvelin.exe fehlt im Zip"
programmordner=$(dirname "$programm")

# An idle null sink sleeps in blocks of two seconds; the recorder keeps it awake.
parec -d nullsink.monitor --latency-msec=10 --file-format=wav --format=s16le --channels=1 \
    --rate=44100 "$ordner/aufnahme.wav" &
parec=$!
echtzeit=()
if echtzeit_moeglich; then
    echtzeit=(chrt -f 2)
    echtzeit_fuer_wine "$parec"
fi

(cd "$programmordner" && exec "${echtzeit[@]}" wine ./korvelin.exe) >"$ordner/ausgabe.log" 2>&1 &
pid=$!
warten 60 sichtbar Korvelin || { cat "$ordner/ausgabe.log" >&2; fehler "Setup-Fenster erscheint nicht"; }
fenster=$(sichtbar Korvelin | head -n1)
# The setup window at its size: 292 x 253 pixels of client area.
groesse=$(xdotool getwindowgeometry "$fenster" | sed -n 's/.*Geometry: //p')
[ "$groesse" = "292x253" ] || fehler "Setup-Fenster ist $groesse groß, nicht 292x253"
sleep 1

# The focus starts in NameText; each field is emptied and typed anew.
tippen ctrl+a
xdotool type --delay 60 "Wine Probe"
tippen Tab ctrl+a 4 1 3 2 4
tippen Tab ctrl+a 3
tippen Tab ctrl+a 5
tippen Tab ctrl+a 2
# ENTER in a field starts nothing.
tippen Return
sleep 0.5
sichtbar "Korvelin - Versuch" && fehler "ENTER im Feld hat einen Lauf gestartet"
# "Komma" and "Versuch starten" by the mouse, at their places in the client area.
xdotool mousemove --window "$fenster" 254 142 click 1
sleep 0.3
xdotool mousemove --window "$fenster" 216 192 click 1
warten 15 sichtbar "Korvelin - Versuch" || fehler "Versuchsfenster erscheint nicht"
sleep 1

# One sequence of keys from the ENTER on, at known gaps. The run (3 s test, 5 s pause, 2 trials)
# has its switch tones at 0, 3.0, 6.7 and 9.6 s after the ENTER; no key counts from 0 to 0.9 s,
# from 3.0 to 7.6 s and while the results are written. Trial 1: the sequence, a keypad 4, a wrong
# key, the sequence again. In the pause, a whole sequence that must be lost. Trial 2: the
# sequence and one more key.
"$xfolge" --numlock an $ENTER w:1400 \
    $H4 w:90 $H1 w:110 $H3 w:80 $H2 w:120 $H4 w:100 \
    $N4 w:90 $H9 w:100 \
    $H4 w:70 $H1 w:130 $H3 w:90 $H2 w:110 $H4 w:2100 \
    $H4 w:100 $H1 w:100 $H3 w:100 $H2 w:100 $H4 w:3100 \
    $H4 w:100 $H1 w:120 $H3 w:90 $H2 w:110 $H4 w:100 $H1 >"$ordner/gesendet.txt" ||
    fehler "xfolge scheitert"

ergebnis="$programmordner/Auswertungen/Wine Probe.csv"
zeiten="$programmordner/Auswertungen/Tastenzeiten/Wine Probe.csv"
warten 15 test -f "$zeiten" || fehler "Tastenzeiten-Datei fehlt"
warten 5 test -f "$ergebnis" || fehler "Ergebnisdatei fehlt"
sleep 1.5
kill "$parec"
wait "$parec" 2>/dev/null
parec=

kurzlaufPruefen "Wine Probe" 2 "$ergebnis" "Ergebnisdatei weicht ab"
echo "--- Ergebnisdatei byte für byte wie erwartet"

# The keystroke-times file: every key of the test intervals, none of the pause, each at the time
# it was sent counted from the ENTER, with its Windows key code.
echo "--- Tastenzeiten-Datei:"
cat "$zeiten"
[ "$(tail -c 2 "$zeiten" | od -An -c | tr -d ' ')" = '\r\n' ] || fehler "Tastenzeiten-Datei endet nicht auf CRLF"
tr -d '\r' <"$zeiten" >"$ordner/zeiten.txt"
# xfolge notes each release as well, as "-CODE ..."; the rows are the presses.
grep -v '^-' "$ordner/gesendet.txt" >"$ordner/gedrueckt.txt"
awk -F',' -v kopf="Proband,Sequenz,Beginn,Durchgang,Taste,Tastencode,Zeit seit Start [ms],Zeit im Durchgang [ms],Wiederholung,Versuch,Position,korrekt,Haltedauer [ms]" '
    function abs(x) { return x < 0 ? -x : x }
    function falsch(text) { print "Zeile " FNR ": " text >"/dev/stderr"; fehlerzahl++ }
    BEGIN {
        name[10] = "1"; vk[10] = 49; name[11] = "2"; vk[11] = 50; name[12] = "3"; vk[12] = 51
        name[13] = "4"; vk[13] = 52; name[18] = "9"; vk[18] = 57; name[83] = "Num 4"; vk[83] = 100
        korrekt = "11111" "00" "11111" "11111" "0"
    }
    FILENAME == ARGV[1] {
        # Sent presses, blank-separated: KEYCODE VOR_NS NACH_NS; the first is the ENTER.
        split($0, f, " ")
        t = (f[2] + f[3]) / 2
        if (FNR == 1) { enter = t; next }
        ms = (t - enter) / 1e6
        # Sent during the pause and its closing tone: must be lost.
        if (ms > 3000 && ms < 7600) { verloren++; next }
        code[++n] = f[1]; zeit[n] = ms; durchgang[n] = ms < 3000 ? 1 : 2
        next
    }
    FNR == 1 { if ($0 != kopf) falsch("Kopfzeile: " $0); next }
    {
        k = FNR - 1
        if (k > n) { falsch("mehr Zeilen als gesendete Tasten außerhalb der Pause"); next }
        if ($1 != "Wine Probe" || $2 != "41324") falsch("Proband/Sequenz " $1 "/" $2)
        if ($4 != durchgang[k]) falsch("Durchgang " $4 ", gesendet in " durchgang[k])
        if ($5 != name[code[k]] || $6 != vk[code[k]]) falsch("Taste " $5 "/" $6 ", gesendet " name[code[k]] "/" vk[code[k]])
        # The run counts from the first sample of the start tone, a lead after the ENTER.
        if (k == 1) {
            versatz = zeit[1] - $7
            if (versatz < 0 || versatz > 150) falsch("Nullpunkt " versatz " ms nach dem ENTER")
        }
        if (abs($7 + versatz - zeit[k]) > 25) falsch("Zeit " $7 " ms, gesendet bei " int(zeit[k]) " ms")
        if ($9 != 0) falsch("Wiederholung " $9)
        if ($12 != substr(korrekt, k, 1)) falsch("korrekt " $12)
        printf "%-6s %8d %8.1f\n", $5, $7, zeit[k]
    }
    END {
        if (verloren != 5) { print "in der Pause gesendet: " verloren ", erwartet 5" >"/dev/stderr"; fehlerzahl++ }
        if (FNR - 1 != n) { print (FNR - 1) " Zeilen, gesendet außerhalb der Pause: " n >"/dev/stderr"; fehlerzahl++ }
        exit fehlerzahl > 0
    }' "$ordner/gedrueckt.txt" "$ordner/zeiten.txt" || fehler "Tastenzeiten weichen ab"
echo "--- Tastenzeiten wie gesendet, die Tasten der Pause fehlen"

# The tones on the null sink, against the run's timeline counted from the second one: every tone
# is planned for its due time, the start tone too, the run's zero at its first sample.
"$tonspur" "$ordner/aufnahme.wav" >"$ordner/toene.txt" || fehler "Aufnahme nicht lesbar"
echo "--- Töne (Beginn ms, Dauer ms, Hz):"
cat "$ordner/toene.txt"
awk '
    function abs(x) { return x < 0 ? -x : x }
    BEGIN {
        split("0 3000 3900 4600 5300 6000 6700 9600", beginn, " ")
        split("900 900 300 300 300 300 900 900", dauer, " ")
        split("1000 1000 300 300 300 300 1000 1000", hz, " ")
    }
    {
        ++k
        if (k > 8) { print "Ton " k " zu viel" >"/dev/stderr"; f++; next }
        anfang[k] = $1
        if (k == 2) {
            null = $1 - beginn[2]
            if (abs(anfang[1] - null) > 5) { print "Startton " anfang[1] - null " ms neben dem Nullpunkt" >"/dev/stderr"; f++ }
        }
        # The ramps lie partly below the threshold: a little of each end is not counted. As far
        # as wine passes on when a buffer reaches the converter, the planned tones keep their
        # due times within a few milliseconds.
        if (k >= 2 && abs($1 - null - beginn[k]) > 5) { print "Ton " k ": Beginn " $1 - null " ms, erwartet " beginn[k] >"/dev/stderr"; f++ }
        if (abs($2 + 1.6 - dauer[k]) > 6) { print "Ton " k ": Dauer " $2 " ms, erwartet " dauer[k] >"/dev/stderr"; f++ }
        if (abs($3 - hz[k]) > 2) { print "Ton " k ": " $3 " Hz, erwartet " hz[k] >"/dev/stderr"; f++ }
    }
    END {
        if (k != 8) { print k " Töne, erwartet 8" >"/dev/stderr"; f++ }
        exit f > 0
    }' "$ordner/toene.txt" || fehler "Töne weichen ab"
echo "--- Töne mit Frequenz, Dauer und Beginn wie im Ablauf"

# Keypad plus leaves the trial window; the setup window takes input again and closes.
tippen KP_Add
warten 10 unsichtbar "Korvelin - Versuch" || fehler "Versuchsfenster bleibt sichtbar"
programmSchliessen
wait "$pid"
rc=$?
pid=
[ $rc -eq 0 ] || { cat "$ordner/ausgabe.log" >&2; fehler "Programm endet mit $rc"; }
echo "Ende-zu-Ende-Lauf unter wine bestanden"
