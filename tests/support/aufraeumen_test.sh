#!/usr/bin/env bash
# mit_xvfb.sh, mit_pulse.sh and mit_weston.sh, killed while their command runs (SIGTERM,
# SIGINT, SIGKILL), leave neither their server, nor their command, nor their folder behind.
set -u
# Job control: a command started in the background then keeps SIGINT, as in a terminal.
set -m
hier=$(dirname "$0")
spur=$(mktemp -d)
trap 'rm -rf "$spur"' EXIT
fehler() {
    echo "FEHLER: $*" >&2
    exit 1
}
# Waits up to $1 seconds until the command in the remaining arguments succeeds.
warten() {
    local ende=$((SECONDS + $1))
    shift
    until "$@" >/dev/null 2>&1; do
        [ $SECONDS -lt $ende ] || return 1
        sleep 0.05
    done
}
xvfb_laeuft() { xdpyinfo -display "$1" >/dev/null 2>&1; }
pulse_laeuft() { PULSE_SERVER="unix:$1/native" pactl info >/dev/null 2>&1; }

for signal in TERM INT KILL; do
    # Xvfb: the command writes its display and then waits.
    rm -f "$spur/display" "$spur/display.pid"
    "$hier/mit_xvfb.sh" bash -c 'echo $$ >"$0.pid"; echo "$DISPLAY" >"$0"; exec sleep 30' \
        "$spur/display" &
    huelle=$!
    warten 10 test -s "$spur/display" || fehler "Xvfb kam nicht hoch"
    anzeige=$(cat "$spur/display")
    xvfb_laeuft "$anzeige" || fehler "Xvfb $anzeige antwortet nicht"
    # Its process, not its display: once free, the display number may go to another server.
    xvfb_pid=$(pgrep -P "$huelle" -x Xvfb) || fehler "kein Xvfb unter mit_xvfb.sh"
    kill -"$signal" "$huelle"
    warten 5 bash -c "! kill -0 $huelle" || fehler "mit_xvfb.sh endet nach SIG$signal nicht"
    wait "$huelle" 2>/dev/null || true
    warten 5 bash -c "! kill -0 $xvfb_pid" || fehler "Xvfb $anzeige läuft nach SIG$signal weiter"
    warten 5 bash -c "! kill -0 $(cat "$spur/display.pid")" || fehler "Befehl läuft nach SIG$signal weiter"
    echo "mit_xvfb.sh, SIG$signal: Xvfb $anzeige und der Befehl beendet"

    # PulseAudio: the command writes its server's folder and then waits.
    rm -f "$spur/pulse" "$spur/pulse.pid"
    "$hier/mit_pulse.sh" bash -c 'echo $$ >"$0.pid"; echo "$KORVELIN_PULSE_DIR" >"$0"; exec sleep 30' \
        "$spur/pulse" &
    huelle=$!
    warten 10 test -s "$spur/pulse" || fehler "PulseAudio kam nicht hoch"
    ordner=$(cat "$spur/pulse")
    pulse_laeuft "$ordner" || fehler "PulseAudio in $ordner antwortet nicht"
    kill -"$signal" "$huelle"
    warten 5 bash -c "! kill -0 $huelle" || fehler "mit_pulse.sh endet nach SIG$signal nicht"
    wait "$huelle" 2>/dev/null || true
    warten 5 bash -c "! PULSE_SERVER='unix:$ordner/native' pactl info" ||
        fehler "PulseAudio läuft nach SIG$signal weiter"
    warten 5 bash -c "[ ! -e '$ordner' ]" || fehler "$ordner bleibt nach SIG$signal"
    warten 5 bash -c "! kill -0 $(cat "$spur/pulse.pid")" || fehler "Befehl läuft nach SIG$signal weiter"
    echo "mit_pulse.sh, SIG$signal: PulseAudio und der Befehl beendet, $ordner entfernt"

    # weston: the command writes its session's folder and then waits.
    rm -f "$spur/weston" "$spur/weston.pid"
    "$hier/mit_weston.sh" bash -c 'echo $$ >"$0.pid"; echo "$XDG_RUNTIME_DIR" >"$0"; exec sleep 30' \
        "$spur/weston" &
    huelle=$!
    warten 20 test -s "$spur/weston" || fehler "weston kam nicht hoch"
    ordner=$(cat "$spur/weston")
    [ -S "$ordner/wayland-korvelin" ] || fehler "weston in $ordner hat keinen Socket"
    weston_pid=$(pgrep -P "$huelle" -x weston) || fehler "kein weston unter mit_weston.sh"
    kill -"$signal" "$huelle"
    warten 5 bash -c "! kill -0 $huelle" || fehler "mit_weston.sh endet nach SIG$signal nicht"
    wait "$huelle" 2>/dev/null || true
    warten 5 bash -c "! kill -0 $weston_pid" || fehler "weston läuft nach SIG$signal weiter"
    warten 5 bash -c "[ ! -e '$ordner' ]" || fehler "$ordner bleibt nach SIG$signal"
    warten 5 bash -c "! kill -0 $(cat "$spur/weston.pid")" || fehler "Befehl läuft nach SIG$signal weiter"
    echo "mit_weston.sh, SIG$signal: weston und der Befehl beendet, $ordner entfernt"
done
echo "bestanden"
