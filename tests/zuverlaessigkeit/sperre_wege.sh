#!/usr/bin/env bash
# The input lock on every way out of the program, and busy runs back to back, with the real
# program driven by real X events. After each way out a second X client must get the keyboard.
# Usage (on its own Xvfb and PulseAudio): sperre_wege.sh KORVELIN XGRIFF XTASTE [FALL...]
set -u
programm=$1 xgriff=$2 xtaste=$3
shift 3
faelle=("$@")
[ ${#faelle[@]} -gt 0 ] || faelle=(plus_im_ton schreibfehler sigterm sigint sigsegv xkill serie)
wurzel=$(mktemp -d)
pid=""
# Further environment of the program, for the next start only.
programm_env=()
# A frozen file system is thawed before anything else: a process stuck on it cannot die, and
# a mount left frozen would hang whoever touches it next.
eis=""
geraet=""
aufraeumen() {
    if [ -n "$eis" ]; then
        fsfreeze -u "$eis" 2>/dev/null
        [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
        umount "$eis" 2>/dev/null || umount -l "$eis" 2>/dev/null
    fi
    [ -n "$geraet" ] && losetup -d "$geraet" 2>/dev/null
    [ -n "$pid" ] && kill -9 "$pid" 2>/dev/null
    rm -rf "$wurzel"
}
trap aufraeumen EXIT

. "$(dirname "$0")/../support/x_hilfen.sh"
fehler() {
    echo "FEHLER ($fall): $*" >&2
    [ -f "$ordner/ausgabe.log" ] && cat "$ordner/ausgabe.log" >&2
    exit 1
}
beendet() { ! kill -0 "$pid" 2>/dev/null; }

# A fresh copy of the program in its own folder, started and filled in; $1 name, $2 test
# interval, $3 pause, $4 trials. With $name_tasten set, the name is typed as those key names
# (xdotool type cannot type umlauts in the POSIX locale).
starten() {
    ordner="$wurzel/$fall"
    mkdir -p "$ordner"
    cp "$programm" "$ordner/korvelin"
    env "${programm_env[@]}" "$ordner/korvelin" >"$ordner/ausgabe.log" 2>&1 &
    pid=$!
    warten 20 sichtbar Korvelin || fehler "Setup-Fenster erscheint nicht"
    setup=$(sichtbar Korvelin | head -n1)
    sleep 0.3
    tippen ctrl+a
    if [ -n "${name_tasten:-}" ]; then
        # shellcheck disable=SC2086
        tippen $name_tasten
    else
        xdotool type --delay 30 "$1"
    fi
    tippen Tab ctrl+a Tab ctrl+a
    xdotool type --delay 30 "$2"
    tippen Tab ctrl+a
    xdotool type --delay 30 "$3"
    tippen Tab ctrl+a
    xdotool type --delay 30 "$4"
    versuch_oeffnen
}
versuch_oeffnen() {
    xdotool mousemove --window "$setup" 216 192 click 1
    warten 10 sichtbar "Korvelin - Versuch" || fehler "Versuchsfenster erscheint nicht"
    sleep 0.4
    frei || fehler "Eingabe vor dem Start gesperrt"
}
# Waits until the program has ended; its exit status goes to $rc.
ende_abwarten() {
    warten "$1" beendet || fehler "Programm endet nicht"
    wait "$pid"
    rc=$?
}

# Milliseconds on a clock that only the differences matter of.
jetzt_ms() { echo $(($(date +%s%N) / 1000000)); }

fall_plus_im_ton() {
    local versuch vor nach a b
    for versuch in 1 2 3; do
        starten "Plus" 2 5 2
        vor=$(jetzt_ms)
        tippen Return
        nach=$(jetzt_ms)
        # The first test interval ends 2 s after ENTER with a 900 ms tone.
        sleep 2.35
        a=$(jetzt_ms)
        tippen KP_Add
        b=$(jetzt_ms)
        warten 5 unsichtbar "Korvelin - Versuch" || fehler "Versuchsfenster bleibt"
        frei || fehler "Sperre nach Plus im Endton nicht gelöst"
        sleep 1
        frei || fehler "Sperre kehrt zurück"
        [ ! -e "$ordner/Auswertungen" ] || fehler "abgebrochener Lauf hat geschrieben"
        kill -TERM "$pid"
        ende_abwarten 10
        # Counted only when the plus key surely fell inside the tone, 2.0 to 2.9 s after ENTER.
        if [ $((a - nach)) -ge 2050 ] && [ $((b - vor)) -le 2850 ]; then
            echo "Plus $((a - nach)) bis $((b - vor)) ms nach ENTER, im Endton"
            return
        fi
        echo "Plus $((a - nach)) bis $((b - vor)) ms nach ENTER, nicht sicher im Endton" >&2
        rm -rf "$ordner"
    done
    fehler "Plus lag in drei Versuchen nicht im Endton"
}

fall_schreibfehler() {
    mkdir -p "$wurzel/rettung"
    starten "Fehlschlag" 1 5 1
    # A file where the results folder belongs.
    echo "im Weg" >"$ordner/Auswertungen"
    tippen Return
    warten 15 bash -c "[ \$(xdotool search --onlyvisible --name '^Korvelin\$' | wc -l) -ge 2 ]" ||
        fehler "keine Meldung des Schreibfehlers"
    sleep 0.3
    frei || fehler "Meldung des Schreibfehlers bei gesperrter Eingabe"
    tippen Return
    warten 10 sichtbar "Ordner für die Ergebnisse wählen" || fehler "kein Ordnerdialog"
    sleep 0.5
    frei || fehler "Ordnerdialog bei gesperrter Eingabe"
    tippen ctrl+a
    xdotool type --delay 20 "$wurzel/rettung"
    tippen Return
    warten 10 test -f "$wurzel/rettung/Fehlschlag.csv" || fehler "Rettung nicht gespeichert"
    warten 10 unsichtbar "Ordner für die Ergebnisse wählen" || fehler "Ordnerdialog bleibt"
    sleep 0.3
    tippen Return
    grep -q "^ 1; 0; 0; 0" "$wurzel/rettung/Fehlschlag.csv" || fehler "Rettung unvollständig"
    [ "$(cat "$ordner/Auswertungen")" = "im Weg" ] || fehler "die Datei im Weg wurde verändert"
    frei || fehler "Sperre nach dem Schreibfehler"
    kill -TERM "$pid"
    ende_abwarten 10
}

# A name with umlauts, in whatever locale the test runs: the file carries the name in UTF-8,
# its first line in Windows-1252.
fall_umlaute() {
    name_tasten="J odiaeresis r g space M udiaeresis ssharp i g"
    starten "Jörg Müßig" 1 5 1
    name_tasten=""
    tippen Return
    local datei="$ordner/Auswertungen/Jörg Müßig.csv"
    warten 15 test -f "$datei" || { ls -b "$ordner/Auswertungen" >&2; fehler "keine Datei mit Umlauten"; }
    warten 15 test -f "$ordner/Auswertungen/Tastenzeiten/Jörg Müßig.csv" ||
        fehler "keine Tastenzeiten mit Umlauten"
    [ "$(head -n1 "$datei")" = $'Proband:;J\xf6rg M\xfc\xdfig\r' ] ||
        { head -n1 "$datei" | od -c >&2; fehler "Name in der Datei falsch kodiert"; }
    warten 5 frei || fehler "Sperre nach dem Ende"
    kill -TERM "$pid"
    ende_abwarten 10
}

# Starts a run with a long pause and waits until the pause holds the lock.
in_die_pause() {
    starten "$1" 1 30 2
    tippen Return
    warten 10 gesperrt || fehler "Pause sperrt nicht"
    sleep 0.3
    gesperrt || fehler "Pause sperrt nicht dauerhaft"
}

signal_in_der_pause() {
    in_die_pause "Signal $1"
    kill -"$1" "$pid"
    ende_abwarten 10
    # A sanitizer build catches SEGV itself and ends with 1; any failure status then counts.
    if [ "$2" = absturz ]; then
        [ "$rc" -ne 0 ] || fehler "Programm endet nach $1 mit 0"
    else
        [ "$rc" -eq "$2" ] || fehler "Programm endet mit $rc statt $2"
    fi
    frei || fehler "Sperre nach $1 nicht gelöst"
}
fall_sigterm() { signal_in_der_pause TERM 143; }
fall_sigint() { signal_in_der_pause INT 130; }
# The X server drops the grab of a client that dies.
fall_sigsegv() { signal_in_der_pause SEGV absturz; }

fall_xkill() {
    in_die_pause "Verbindung"
    fenster=$(xdotool search --name "^Korvelin - Versuch\$" | head -n1)
    xkill -id "$fenster" >/dev/null || fehler "xkill scheitert"
    ende_abwarten 10
    frei || fehler "Sperre nach verlorener Verbindung"
}

# The results folder on a file system that freezes during the last test interval: input comes
# free at the end as ever, the files wait for the thaw and are complete after it.
fall_eingefroren() {
    if [ "$(id -u)" -ne 0 ] || ! command -v fsfreeze >/dev/null || ! command -v losetup >/dev/null; then
        echo "ÜBERSPRUNGEN: ein eingefrorenes Dateisystem braucht root, losetup und fsfreeze" >&2
        exit 77
    fi
    ordner="$wurzel/$fall"
    mkdir -p "$ordner"
    truncate -s 32M "$wurzel/platte.img"
    mkfs.ext4 -q -F "$wurzel/platte.img" || fehler "mkfs.ext4 scheitert"
    geraet=$(losetup -f --show "$wurzel/platte.img") || { echo "ÜBERSPRUNGEN: kein freies Loop-Gerät" >&2; exit 77; }
    mount "$geraet" "$ordner" || fehler "das Abbild lässt sich nicht einhängen"
    eis="$ordner"
    starten "Frost" 2 5 1
    tippen Return
    local enter
    enter=$(jetzt_ms)
    # Past the tone that starts the test interval.
    sleep 1.1
    tippen 4 1 3 2 4 4 1 3 2 4
    sync -f "$ordner"
    fsfreeze -f "$eis" || fehler "fsfreeze scheitert"
    # The test interval ends 2 s after ENTER with a tone of 900 ms.
    warten 10 bash -c "[ \$((\$(date +%s%N) / 1000000 - $enter)) -ge 2900 ]"
    warten 10 frei || fehler "Sperre bleibt, während die Platte steht"
    local frei_ab=$(($(jetzt_ms) - enter))
    echo "Eingabe frei $frei_ab ms nach ENTER, Endton bis 2900 ms"
    # Generous against a loaded machine; before the mend the lock held until the thaw.
    [ "$frei_ab" -le 5900 ] || fehler "Sperre erst $frei_ab ms nach ENTER frei"
    local i
    for i in $(seq 1 20); do
        frei || fehler "Sperre kehrt zurück, während die Platte steht"
        sleep 0.1
    done
    [ ! -e "$ordner/Auswertungen/Frost.csv" ] || fehler "Datei trotz eingefrorener Platte geschrieben"
    fsfreeze -u "$eis" || fehler "fsfreeze -u scheitert"
    warten 15 test -f "$ordner/Auswertungen/Tastenzeiten/Frost.csv" ||
        fehler "keine Tastenzeiten nach dem Auftauen"
    grep -q "^ 1; 2; 2; 0"$'\r'"\$" "$ordner/Auswertungen/Frost.csv" ||
        { cat "$ordner/Auswertungen/Frost.csv" >&2; fehler "Ergebnisdatei unvollständig"; }
    [ "$(grep -c . "$ordner/Auswertungen/Tastenzeiten/Frost.csv")" -eq 11 ] ||
        { cat "$ordner/Auswertungen/Tastenzeiten/Frost.csv" >&2; fehler "Tastenzeiten unvollständig"; }
    frei || fehler "Sperre nach dem Auftauen"
    tippen KP_Add
    warten 5 unsichtbar "Korvelin - Versuch" || fehler "Versuchsfenster bleibt"
    kill -TERM "$pid"
    ende_abwarten 10
    umount "$eis" && eis=""
    losetup -d "$geraet" && geraet=""
}

# A quit request while the write-failure dialogs are open: the program ends at once with the
# signal's status and leaves an emergency copy, named in its output, in the documents folder
# ($3 "dokumente") or, where that cannot take it, in the temporary folder ($3 "temp").
# $1 signal, $2 the dialog open at that moment ("meldung" or "ordnerwahl").
notkopie_bei_signal() {
    local signal=$1 dialog=$2 ort=$3
    local heim="$wurzel/$fall-heim"
    mkdir -p "$heim/.config" "$heim/tmp"
    printf 'XDG_DOCUMENTS_DIR="%s/Dokumente"\n' "$heim" >"$heim/.config/user-dirs.dirs"
    # A file where the documents folder belongs: nothing can be made in it.
    [ "$ort" = temp ] && echo "im Weg" >"$heim/Dokumente"
    programm_env=(HOME="$heim" XDG_CONFIG_HOME="$heim/.config" TMPDIR="$heim/tmp")
    starten "Notfall" 2 5 1
    programm_env=()
    echo "im Weg" >"$ordner/Auswertungen"
    tippen Return
    # Past the tone that starts the test interval.
    sleep 1.1
    tippen 4 1 3 2 4
    warten 15 bash -c "[ \$(xdotool search --onlyvisible --name '^Korvelin\$' | wc -l) -ge 2 ]" ||
        fehler "keine Meldung des Schreibfehlers"
    if [ "$dialog" = ordnerwahl ]; then
        sleep 0.3
        tippen Return
        warten 10 sichtbar "Ordner für die Ergebnisse wählen" || fehler "kein Ordnerdialog"
    fi
    sleep 0.3
    kill -"$signal" "$pid"
    ende_abwarten 10
    local erwartet=143
    [ "$signal" = INT ] && erwartet=130
    [ "$rc" -eq "$erwartet" ] || fehler "Programm endet mit $rc statt $erwartet"
    local kopie
    kopie=$(sed -n 's/.*als Notkopie im Ordner „\(.*\)“ gespeichert\..*/\1/p' "$ordner/ausgabe.log")
    [ -n "$kopie" ] || fehler "die Ausgabe nennt keine Notkopie"
    local basis="$heim/Dokumente"
    [ "$ort" = temp ] && basis="$heim/tmp"
    case "$kopie" in
    "$basis"/Korvelin-Notkopie\ *) ;;
    *) fehler "Notkopie in „$kopie“ statt in $basis" ;;
    esac
    grep -q "^ 1; 1; 1; 0"$'\r'"\$" "$kopie/Notfall.csv" ||
        { cat "$kopie/Notfall.csv" >&2; fehler "Notkopie der Ergebnisdatei unvollständig"; }
    [ "$(grep -c . "$kopie/Tastenzeiten/Notfall.csv")" -eq 6 ] ||
        { cat "$kopie/Tastenzeiten/Notfall.csv" >&2; fehler "Notkopie der Tastenzeiten unvollständig"; }
    [ "$(cat "$ordner/Auswertungen")" = "im Weg" ] || fehler "die Datei im Weg wurde verändert"
    frei || fehler "Sperre nach dem Ende"
    echo "Notkopie in $kopie"
}
fall_notkopie_sigterm() { notkopie_bei_signal TERM meldung dokumente; }
fall_notkopie_sigint() { notkopie_bei_signal INT ordnerwahl dokumente; }
fall_notkopie_temp() { notkopie_bei_signal TERM ordnerwahl temp; }

# Every place to save blocked: in Auswertungen an earlier file of the name and files where
# Ersetzt and Tastenzeiten go, the documents and the temporary folder files too. A quit
# request at the failure message leaves the run's journal, which the output names, and the
# next start with a writable folder recovers both trials from it.
fall_notkopie_nirgends() {
    local heim="$wurzel/$fall-heim"
    mkdir -p "$heim/.config"
    printf 'XDG_DOCUMENTS_DIR="%s/Dokumente"\n' "$heim" >"$heim/.config/user-dirs.dirs"
    echo "im Weg" >"$heim/Dokumente"
    echo "im Weg" >"$heim/tmp"
    programm_env=(HOME="$heim" XDG_CONFIG_HOME="$heim/.config" TMPDIR="$heim/tmp")
    starten "Notfall" 2 1 2
    local aus="$ordner/Auswertungen"
    mkdir -p "$aus"
    echo "früherer Lauf" >"$aus/Notfall.csv"
    echo "im Weg" >"$aus/Ersetzt"
    echo "im Weg" >"$aus/Tastenzeiten"
    tippen Return
    sleep 1.1
    tippen 4 1 3 2 4
    warten 5 gesperrt || fehler "keine Pause nach Durchgang 1"
    warten 5 frei || fehler "Pause endet nicht"
    tippen 4 1 3 2 4 9
    warten 15 bash -c "[ \$(xdotool search --onlyvisible --name '^Korvelin\$' | wc -l) -ge 2 ]" ||
        fehler "keine Meldung des Schreibfehlers"
    sleep 0.3
    kill -TERM "$pid"
    ende_abwarten 10
    [ "$rc" -eq 143 ] || fehler "Programm endet mit $rc statt 143"
    grep -q "nirgends gespeichert" "$ordner/ausgabe.log" || fehler "keine Meldung, dass nichts gespeichert ist"
    local journal
    journal=$(ls "$aus"/.Laufjournal/*.journal.* 2>/dev/null)
    [ -f "$journal" ] || fehler "das Laufjournal ist fort"
    grep -qF "Das Laufjournal „$journal“ bleibt erhalten" "$ordner/ausgabe.log" ||
        fehler "die Meldung nennt das Laufjournal nicht"
    [ "$(cat "$aus/Notfall.csv")" = "früherer Lauf" ] || fehler "die frühere Datei wurde verändert"
    frei || fehler "Sperre nach dem Ende"

    # The way made free: the next start saves both trials in Unterbrochen.
    rm "$aus/Ersetzt" "$aus/Tastenzeiten"
    env "${programm_env[@]}" "$ordner/korvelin" >"$ordner/ausgabe.log" 2>&1 &
    pid=$!
    programm_env=()
    warten 20 grep -q "Gesichert: 2 abgeschlossene Durchgänge von 2" "$ordner/ausgabe.log" ||
        fehler "der nächste Start sichert nicht beide Durchgänge"
    [ "$(sed -n '8p;9p' "$aus/Unterbrochen/Notfall.csv")" = $' 1; 1; 1; 0\r\n 2; 1; 1; 1\r' ] ||
        { cat -A "$aus/Unterbrochen/Notfall.csv" >&2; fehler "Durchgänge 1 und 2 weichen ab"; }
    [ "$(grep -c . "$aus/Unterbrochen/Tastenzeiten/Notfall.csv")" -eq 12 ] ||
        fehler "Tastenzeiten ohne die 11 Tasten beider Durchgänge"
    [ ! -e "$journal" ] || fehler "das Laufjournal bleibt nach der Wiederherstellung"
    # Killed at its message, as nothing of it is left to check.
    kill -KILL "$pid"
    wait "$pid" 2>/dev/null
}

# 10 runs of the same name back to back, each of 2 trials of 3 s with 1 s pause, keys as fast
# as XTest delivers them inside the test intervals; every key must be recorded.
fall_serie() {
    local n=40 folge=() i
    for ((i = 0; i < n; i++)); do folge+=(13 10 12 11 13); done
    starten "Serie" 3 1 2
    local datei="$ordner/Auswertungen/Serie.csv"
    for lauf in $(seq 1 10); do
        "$xtaste" 36
        sleep 1.3
        "$xtaste" "${folge[@]}"
        warten 10 gesperrt || fehler "Lauf $lauf: keine Pause"
        warten 10 frei || fehler "Lauf $lauf: Pause endet nicht"
        sleep 0.3
        "$xtaste" "${folge[@]}"
        warten 15 bash -c "[ \$(ls '$ordner/Auswertungen/Ersetzt' 2>/dev/null | wc -l) -eq $((lauf - 1)) ] && [ -f '$datei' ]" ||
            fehler "Lauf $lauf: keine Ergebnisdatei"
        warten 10 frei || fehler "Lauf $lauf: Sperre nach dem Ende"
        sleep 0.3
        tippen KP_Add
        warten 5 unsichtbar "Korvelin - Versuch" || fehler "Lauf $lauf: Versuchsfenster bleibt"
        [ "$lauf" -lt 10 ] && versuch_oeffnen
    done
    local alle=("$datei" "$ordner"/Auswertungen/Ersetzt/*.csv)
    [ ${#alle[@]} -eq 10 ] || fehler "${#alle[@]} Ergebnisdateien statt 10"
    for d in "${alle[@]}"; do
        grep -q "^ 1; $n; $n; 0"$'\r'"\$" "$d" && grep -q "^ 2; $n; $n; 0"$'\r'"\$" "$d" ||
            { cat "$d" >&2; fehler "nicht alle Tasten erfasst in $d"; }
    done
    kill -TERM "$pid"
    ende_abwarten 10
}

for fall in "${faelle[@]}"; do
    ordner="$wurzel/$fall"
    "fall_$fall"
    pid=""
    echo "$fall: bestanden"
done
