#!/usr/bin/env bash
# The real program in a Wayland session (weston's headless back end with XWayland): it runs on
# XWayland, and the Start click tells the experimenter that the lock cannot hold the whole
# system before the trial window shows (that it does so only once is MainFormTest's). Driven
# by X events through XWayland, keys only: without a seat of its own, weston hands the keyboard
# only to the first window reliably.
# Usage (in mit_weston.sh and mit_pulse.sh): wayland.sh KORVELIN
set -u
programm=$1
ordner=$(mktemp -d)
pid=""
trap '[ -n "$pid" ] && kill -9 "$pid" 2>/dev/null; rm -rf "$ordner"' EXIT
. "$(dirname "$0")/../support/x_hilfen.sh"
[ -n "${WAYLAND_DISPLAY:-}" ] || fehler "keine Wayland-Sitzung"
korvelin_fenster() { xdotool search --onlyvisible --name '^Korvelin$' | wc -l; }

cp "$programm" "$ordner/korvelin"
"$ordner/korvelin" >"$ordner/ausgabe.log" 2>&1 &
pid=$!
warten 20 sichtbar Korvelin || { cat "$ordner/ausgabe.log" >&2; fehler "Setup-Fenster erscheint nicht auf XWayland"; }
sleep 0.5
# From NameText along the tab order to "Versuch starten".
tippen Tab Tab Tab Tab Tab space
warten 10 bash -c '[ "$(xdotool search --onlyvisible --name "^Korvelin\$" | wc -l)" -ge 2 ]' ||
    fehler "kein Hinweis auf Wayland"
sleep 0.3
sichtbar "Korvelin - Versuch" && fehler "Versuchsfenster vor dem Hinweis"
tippen Return
warten 10 sichtbar "Korvelin - Versuch" || fehler "Versuchsfenster erscheint nach dem Hinweis nicht"
[ "$(korvelin_fenster)" -eq 1 ] || fehler "der Hinweis bleibt"
tippen KP_Add
warten 5 unsichtbar "Korvelin - Versuch" || fehler "Versuchsfenster bleibt"
kill -TERM "$pid"
wait "$pid"
rc=$?
pid=""
[ $rc -eq 143 ] || fehler "Programm endet mit $rc"
echo "Wayland-Sitzung: bestanden"
