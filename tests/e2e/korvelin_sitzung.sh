#!/usr/bin/env bash
# The Korvelin session as the login screen starts it, headless: its launcher run by an ordinary
# user (cage refuses root; as root the test becomes nobody), on cage's headless back end, with
# a whole run driven through cage's XWayland by XTest. Checks that the setup window tells the
# lock before the first run, that keys typed in a pause reach no other X client (one that holds
# cage's focus then and gets keys before the run), the results file byte for byte, that the
# system check run in the session finds the whole input locked, and that the session ends when
# the setup window's own button closes it. Skips (77) where cage or an ordinary user is missing.
# Usage: korvelin_sitzung.sh SITZUNGSSTART KORVELIN PRUEFUNG XGRIFF MIT_PULSE
set -u
if [ "${1:-}" != --innen ]; then
    start=$1 programm=$2 pruefprogramm=$3 xgriff=$4 mit_pulse=$5
    command -v cage >/dev/null || { echo "cage fehlt: übersprungen"; exit 77; }
    command -v Xwayland >/dev/null || { echo "Xwayland fehlt: übersprungen"; exit 77; }
    ordner=$(mktemp -d)
    # Results go beside the program file, into a folder the session's user may write.
    cp "$programm" "$ordner/korvelin"
    cp "$start" "$ordner/korvelin-sitzung"
    innen=("$mit_pulse" "$0" --innen "$ordner" "$pruefprogramm" "$xgriff")
    # XWayland's socket folder, as an X server makes it.
    if [ ! -d /tmp/.X11-unix ]; then
        mkdir -p /tmp/.X11-unix && chmod 1777 /tmp/.X11-unix
    fi
    if [ "$(id -u)" -ne 0 ]; then
        "${innen[@]}"
        rc=$?
    else
        benutzer=$(getent passwd nobody | cut -d: -f3,4)
        [ -n "$benutzer" ] || { rm -rf "$ordner"; echo "kein Benutzer nobody: übersprungen"; exit 77; }
        chown -R "$benutzer" "$ordner"
        setpriv --reuid="${benutzer%:*}" --regid="${benutzer#*:}" --clear-groups -- \
            "${innen[@]}"
        rc=$?
    fi
    rm -rf "$ordner"
    exit $rc
fi

# Inside mit_pulse.sh, as the session's user.
ordner=$2 pruefprogramm=$3 xgriff=$4
. "$(dirname "$0")/../support/x_hilfen.sh"
sitzung="" lauscher=""
trap '[ -n "$lauscher" ] && kill "$lauscher" 2>/dev/null; [ -n "$sitzung" ] && kill "$sitzung" 2>/dev/null' EXIT
unset DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM KORVELIN_SITZUNG
export XDG_SESSION_TYPE=wayland
export WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman
# The launcher finds korvelin on the PATH, as the installed one in /usr/bin.
PATH="$ordner:$PATH" "$ordner/korvelin-sitzung" >"$ordner/sitzung.log" 2>&1 &
sitzung=$!
pid=""
# Korvelin among cage's children (procps may be missing in a fresh root).
korvelin_laeuft() {
    local stat p name zustand eltern
    for stat in /proc/[0-9]*/stat; do
        read -r p name zustand eltern _ <"$stat" 2>/dev/null || continue
        if [ "$name" = "(korvelin)" ] && [ "$eltern" = "$sitzung" ]; then
            pid=$p
            return 0
        fi
    done
    return 1
}
warten 10 korvelin_laeuft || { cat "$ordner/sitzung.log" >&2; fehler "cage startet Korvelin nicht"; }
[ "$(cat "/proc/$sitzung/comm")" = cage ] || fehler "der Start ist nicht cage: $(cat "/proc/$sitzung/comm")"
# The X display cage gave Korvelin.
export DISPLAY=$(tr '\0' '\n' <"/proc/$pid/environ" | sed -n 's/^DISPLAY=//p')
[ -n "$DISPLAY" ] || fehler "cage hat Korvelin kein XWayland gegeben"
warten 20 sichtbar Korvelin || { cat "$ordner/sitzung.log" >&2; fehler "Setup-Fenster erscheint nicht"; }
sleep 0.3

# Another X client in the session, cage's focus on it: it gets keys (until it ends).
lauscherStarten() {
    xev -event keyboard -name Lauscher >"$ordner/lauscher-$1.log" 2>&1 &
    lauscher=$!
    warten 5 sichtbar Lauscher || fehler "der zweite X-Client erscheint nicht"
    sleep 0.2
}
lauscherBeenden() {
    kill "$lauscher"
    wait "$lauscher" 2>/dev/null
    lauscher=""
    warten 5 unsichtbar Lauscher || fehler "der zweite X-Client bleibt"
    sleep 0.2
}
lauscherStarten vorher
tippen a b
lauscherBeenden
grep -q KeyPress "$ordner/lauscher-vorher.log" || fehler "der zweite X-Client bekommt nicht einmal ohne Sperre Tasten"

# The settings, by the keyboard: cage maximises the setup window, so no click lands by position.
tippen ctrl+a
xdotool type --delay 40 "Kiosk Probe"
tippen Tab ctrl+a 4 1 3 2 4
tippen Tab ctrl+a 3
tippen Tab ctrl+a 5
tippen Tab ctrl+a 2
# Past "Versuch starten" to the delimiters, "Komma", back, and start.
tippen Tab Tab Right shift+Tab space
# Before the first run: which lock this session gives, in a dialog of its own.
warten 10 bash -c '[ "$(xdotool search --onlyvisible --name "^Korvelin\$" | wc -l)" -ge 2 ]' ||
    fehler "kein Hinweis zur Sperre vor dem ersten Lauf"
sleep 0.3
tippen Return
warten 10 sichtbar "Korvelin - Versuch" || fehler "Versuchsfenster erscheint nicht"
sleep 0.5
frei || fehler "Eingabe vor dem Start gesperrt"

# Trial 1: two correct sequences and one wrong key (3 s test interval after the start tone).
tippen Return
sleep 1.2
tippen 4 1 3 2 4 4 1 3 2 4 9
warten 5 gesperrt || fehler "Eingabe in der Pause nicht gesperrt"
# In the pause the other client maps a window and holds cage's focus; typed keys reach it not.
lauscherStarten pause
tippen 4 1 3 2 4 a
gesperrt || fehler "die Pause endete, bevor ihre Tasten getippt waren"
lauscherBeenden
! grep -q KeyPress "$ordner/lauscher-pause.log" ||
    fehler "Tasten aus der Pause erreichten einen anderen Client: $(grep -c KeyPress "$ordner/lauscher-pause.log")"
# Its end gives the keyboard back to the trial window (cage focuses the window below).
# Trial 2 begins when the pause's lock is released.
warten 15 frei || fehler "Sperre nach der Pause nicht aufgehoben"
sleep 0.2
tippen 4 1 3 2 4 1
datei="$ordner/Auswertungen/Kiosk Probe.csv"
warten 15 test -f "$datei" || fehler "Ergebnisdatei fehlt"
warten 5 frei || fehler "Eingabe nach dem Ende gesperrt"
sleep 0.3
kurzlaufPruefen "Kiosk Probe" 1 "$datei" "Ergebnisdatei weicht ab (die Tasten der Pause gezählt?)"
tippen KP_Add
warten 5 unsichtbar "Korvelin - Versuch" || fehler "Versuchsfenster bleibt sichtbar"

# The system check in the same session, with the launcher's environment: the whole input.
tr '\0' '\n' <"/proc/$pid/environ" | grep -E '^(KORVELIN_SITZUNG|WAYLAND_DISPLAY|QT_QPA_PLATFORM)=' \
    >"$ordner/sitzung.env"
env $(cat "$ordner/sitzung.env") "$pruefprogramm" --dauer 0.1 --ordner "$ordner/pruefung" \
    >"$ordner/pruefung.txt" 2>&1
# The lock's row, its result column joined over the lines it wraps to.
umfang=$(awk -F'|' 'drin && $4 ~ /[^ ]/ { exit } /^Systemweite/ { drin = 1 } drin { e = e " " $2 }
    END { print e }' "$ordner"/pruefung/Systempruefung\ *.txt | tr -s ' ')
grep -q "gesetzt und gelöst, hält die ganze Eingabe (Korvelin-Sitzung)" <<<"$umfang" ||
    { cat "$ordner/pruefung.txt" >&2; fehler "die Systemprüfung nennt die Sperre der Korvelin-Sitzung nicht"; }

# "Sitzung beenden" (Alt+S; the setup window has no title bar here) ends Korvelin, and with it
# the session.
tippen alt+s
for _ in $(seq 1 100); do
    kill -0 "$sitzung" 2>/dev/null || break
    sleep 0.05
done
kill -0 "$sitzung" 2>/dev/null && fehler "die Sitzung endet nicht mit dem Setup-Fenster"
wait "$sitzung"
rc=$?
sitzung=""
[ $rc -eq 0 ] || { cat "$ordner/sitzung.log" >&2; fehler "die Sitzung endet mit $rc"; }
echo "Korvelin-Sitzung: bestanden"
